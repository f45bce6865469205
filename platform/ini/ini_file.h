// A small reader of INI files, in place of the profile-string calls, for the
// configuration files the product's programs read beside themselves.
//
// Format:
//   - UTF-16LE text with its byte-order mark FF FE, or UTF-8 (a byte-order
//     mark is skipped; bytes that are no UTF-8 read as U+FFFD).
//   - Lines end with "\n", "\r\n" or "\r"; each is trimmed of spaces and
//     tabs. Blank lines and lines starting with ';' are left out.
//   - "[name]" starts a section (the name is what lies between '[' and the
//     first ']', trimmed). Lines before the first section belong to none.
//   - Inside a section, "key=value" sets a key: both sides trimmed, a value
//     wrapped in double quotes loses them. A line without '=' is a bare
//     line, kept among the section's lines only.
//   - Section and key names compare case-insensitively. Of several sections
//     or keys with one name the first counts, as with the profile calls.
//
// A file is outside input: at most kMaxIniBytes are read, and anything else
// is refused. Objects are values; reading them from several threads is safe.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vq::platform {

inline constexpr size_t kMaxIniBytes = 1 << 20;

class IniFile {
 public:
  enum class LoadStatus {
    Ok,
    NotFound,    // no such file
    Unreadable,  // not a regular file, no permission, or a read error
    TooLarge,    // more than kMaxIniBytes
  };

  static IniFile parse(std::string_view bytes);
  // Reads and parses `path`; `out` is left alone unless the status is Ok.
  [[nodiscard]] static LoadStatus load(const std::string& path, IniFile* out);

  bool has_section(std::u16string_view section) const;
  // The section's lines as they stand (trimmed), comments and blank lines
  // left out; null when there is no such section.
  const std::vector<std::u16string>* section_lines(std::u16string_view section) const;

  // The value of a key; nullopt when the section or the key is missing.
  std::optional<std::u16string> value(std::u16string_view section, std::u16string_view key) const;
  std::u16string get_string(std::u16string_view section, std::u16string_view key, std::u16string_view fallback) const;
  // A key's value read as a decimal integer with an optional sign ("0x"
  // makes it hexadecimal), as far as its digits go; a value without digits
  // is 0 and values beyond the int range saturate. `fallback` when the key
  // is missing.
  int get_int(std::u16string_view section, std::u16string_view key, int fallback) const;

 private:
  struct Entry {
    std::u16string key;
    std::u16string value;
  };
  struct Section {
    std::u16string name;
    std::vector<std::u16string> lines;
    std::vector<Entry> entries;
  };
  const Section* find(std::u16string_view section) const;

  std::vector<Section> sections_;
};

}  // namespace vq::platform
