// The language table: every user-visible text of a skin, by key, from the
// file "gdstrings.ini" of the language directory.
//
// File rules (UTF-8, lines cut at LF, and at NUL when read from the
// archive): each line is trimmed (spaces and control codes below 30) and
// split at every "=" with empty pieces dropped; only a line of exactly two
// pieces counts, and then only when its trimmed key holds no ";". A later
// key replaces an earlier one. Texts keep the escapes \r and \n as written;
// lookups turn them into CR and LF. A byte-order mark is not special: it
// stays in the first line's key.
//
// One process-wide table, filled by Init and never cleared afterwards. UI
// thread only.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zuruva {

class LangTable {
 public:
  void Clear() { entries_.clear(); }
  // Applies the line rules to already trimmed, non-empty lines.
  void Parse(const std::vector<std::u16string>& lines);
  // The text with escapes turned into CR and LF; empty for an unknown key.
  std::u16string GetText(std::u16string_view id) const;
  size_t size() const { return entries_.size(); }

 private:
  std::map<std::u16string, std::u16string, std::less<>> entries_;
};

LangTable& GlobalLangTable();

// The trimmed, non-empty UTF-16 lines of UTF-8 bytes cut at LF and NUL.
std::vector<std::u16string> SplitLangLines(std::span<const uint8_t> bytes);

// Loads "gdstrings.ini" of the language directory: from the archive when one
// is open (no fallback to the disk), else from the disk. Returns 0.
int LoadLangTable();
// Adds the lines of an archive item to the global table. Returns 0.
int LoadLangFromMemory(std::span<const uint8_t> block);
// Replaces the global table with a disk file: 1 for a null path, 5 when the
// file cannot be opened, else 0. Lines longer than 4095 bytes are cut into
// pieces of that size, and a byte 0x1A ends the file, as the text-mode
// reader the format was made with does.
int LoadLangFile(const char16_t* path);
int ParseLangTable(const std::vector<std::u16string>& lines);

// The text of a key; empty for a null or unknown id.
std::u16string GetLangText(const char16_t* id);
// The text of a key in one shared buffer, valid until the next call; a null
// id returns the latest text again (empty before the first lookup).
const char16_t* GetLangString(const char16_t* id);

}  // namespace zuruva
