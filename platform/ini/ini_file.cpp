#include "platform/ini/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>

#include "platform/fd/unique_fd.h"
#include "platform/text/hex_digit.h"
#include "platform/text/utf.h"

namespace vq::platform {

namespace {

std::u16string decode(std::string_view bytes) {
  if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) {
    std::u16string text;
    text.reserve((bytes.size() - 2) / 2);
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      text += static_cast<char16_t>(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
    return text;
  }
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
    bytes.remove_prefix(3);
  return text::from_utf8(bytes);
}

std::u16string_view trim(std::u16string_view s) {
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  while (!s.empty() && blank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && blank(s.back()))
    s.remove_suffix(1);
  return s;
}

// Splits at "\n", "\r\n" and "\r".
std::vector<std::u16string_view> split_lines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\n' && text[i] != u'\r')
      continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
      ++i;
    start = i + 1;
  }
  if (start < text.size())
    lines.push_back(text.substr(start));
  return lines;
}

int parse_int(std::u16string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == u'-' || s[0] == u'+')) {
    negative = s[0] == u'-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (s.size() > 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  int64_t value = 0;
  for (char16_t c : s) {
    const int digit = text::hex_digit_value(c);
    if (digit < 0 || digit >= base)
      break;
    value = value * base + digit;
    if (value > int64_t(INT_MAX) + 1)
      value = int64_t(INT_MAX) + 1;  // saturate; keeps the sum in range
  }
  if (negative)
    return static_cast<int>(-value < INT_MIN ? INT_MIN : -value);
  return static_cast<int>(value > INT_MAX ? INT_MAX : value);
}

}  // namespace

IniFile IniFile::parse(std::string_view bytes) {
  IniFile ini;
  const std::u16string text = decode(bytes);
  Section* current = nullptr;
  for (std::u16string_view raw : split_lines(text)) {
    std::u16string_view line = trim(raw);
    if (line.empty() || line[0] == u';')
      continue;
    if (line[0] == u'[') {
      size_t close = line.find(u']');
      std::u16string_view name = trim(line.substr(1, close == line.npos ? line.npos : close - 1));
      // A repeated section adds nothing: the first one counts.
      current = ini.find(name) ? nullptr : &ini.sections_.emplace_back(Section{std::u16string(name), {}, {}});
      continue;
    }
    if (!current)
      continue;
    current->lines.emplace_back(line);
    size_t equals = line.find(u'=');
    if (equals == line.npos)
      continue;
    std::u16string_view key = trim(line.substr(0, equals));
    std::u16string_view value = trim(line.substr(equals + 1));
    if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
      value = value.substr(1, value.size() - 2);
    bool known = false;
    for (const Entry& entry : current->entries)
      known = known || text::equals_ignore_case(entry.key, key);
    if (!known)
      current->entries.push_back(Entry{std::u16string(key), std::u16string(value)});
  }
  return ini;
}

IniFile::LoadStatus IniFile::load(const std::string& path, IniFile* out) {
  // Non-blocking, so that a FIFO of that name cannot stall the caller.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid())
    return errno == ENOENT || errno == ENOTDIR ? LoadStatus::NotFound : LoadStatus::Unreadable;
  struct stat st {};
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
    return LoadStatus::Unreadable;
  if (static_cast<uint64_t>(st.st_size) > kMaxIniBytes)
    return LoadStatus::TooLarge;
  std::string bytes;
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return LoadStatus::Unreadable;
    if (n == 0)
      break;
    bytes.append(buffer, static_cast<size_t>(n));
    if (bytes.size() > kMaxIniBytes)
      return LoadStatus::TooLarge;  // grew while being read
  }
  if (out)
    *out = parse(bytes);
  return LoadStatus::Ok;
}

const IniFile::Section* IniFile::find(std::u16string_view section) const {
  for (const Section& s : sections_) {
    if (text::equals_ignore_case(s.name, section))
      return &s;
  }
  return nullptr;
}

bool IniFile::has_section(std::u16string_view section) const { return find(section) != nullptr; }

const std::vector<std::u16string>* IniFile::section_lines(std::u16string_view section) const {
  const Section* s = find(section);
  return s ? &s->lines : nullptr;
}

std::optional<std::u16string> IniFile::value(std::u16string_view section, std::u16string_view key) const {
  if (const Section* s = find(section)) {
    for (const Entry& entry : s->entries) {
      if (text::equals_ignore_case(entry.key, key))
        return entry.value;
    }
  }
  return std::nullopt;
}

std::u16string IniFile::get_string(std::u16string_view section, std::u16string_view key,
                                   std::u16string_view fallback) const {
  std::optional<std::u16string> found = value(section, key);
  return found ? *found : std::u16string(fallback);
}

int IniFile::get_int(std::u16string_view section, std::u16string_view key, int fallback) const {
  std::optional<std::u16string> found = value(section, key);
  return found ? parse_int(*found) : fallback;
}

}  // namespace vq::platform
