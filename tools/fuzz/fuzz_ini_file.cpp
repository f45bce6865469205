// An INI file as the programs read the configuration beside them: parsed,
// then asked, in every form, for each pair of the names its own lines offer
// (what stands before '=' and inside "[...]", untrimmed, so near misses
// are asked too). A value is found only in a section that is there.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini/ini_file.h"
#include "platform/text/utf.h"

namespace {

using vq::platform::IniFile;

void ask(const IniFile& ini, std::u16string_view section, std::u16string_view key) {
  const bool present = ini.has_section(section);
  if (present != (ini.section_lines(section) != nullptr))
    abort();
  const std::optional<std::u16string> value = ini.value(section, key);
  if (value && !present)
    abort();
  if (ini.get_string(section, key, u"\uFFFF") != (value ? *value : u"\uFFFF"))
    abort();
  static_cast<void>(ini.get_int(section, key, -7));
}

std::vector<std::u16string> names(const std::u16string& text) {
  std::vector<std::u16string> out{u""};
  size_t start = 0;
  while (start < text.size() && out.size() < 12) {
    size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string::npos)
      end = text.size();
    const std::u16string_view line(text.data() + start, end - start);
    out.emplace_back(line.substr(0, line.find(u'=')));
    if (!line.empty() && line[0] == u'[')
      out.emplace_back(line.substr(1, line.find(u']') - 1));
    start = end + 1;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const IniFile ini = IniFile::parse(bytes);
  std::u16string text;
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
    for (size_t i = 2; i + 1 < size; i += 2)
      text += static_cast<char16_t>(data[i] | data[i + 1] << 8);
  } else {
    text = vq::text::from_utf8(bytes);
  }
  const std::vector<std::u16string> asked = names(text);
  for (const std::u16string& section : asked) {
    for (const std::u16string& key : asked)
      ask(ini, section, key);
  }
  return 0;
}
