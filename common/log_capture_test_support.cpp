#include "common/log_capture_test_support.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "common/log_writer.h"
#include "platform/folders/folders.h"
#include "platform/settings/settings_store.h"

namespace vq::testing {

namespace {

std::string g_folder;

// Runs before main: nothing has logged yet.
[[maybe_unused]] const bool g_installed = [] {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/vq-log-XXXXXX";
  if (!mkdtemp(pattern.data()))
    return false;
  g_folder = pattern;
  setenv("XDG_CONFIG_HOME", (g_folder + "/config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (g_folder + "/cache").c_str(), 1);
  const std::u16string key = std::u16string(kLogGuidFolder) + u"\\" + kMainLogName;
  (void)vq::platform::SettingsStore::current_user().set_dword(key, u"type", 2);
  return true;
}();

std::string log_file() { return g_folder + "/cache/Vaultiq/tmp/{0B63918C-A564-4740-9B70-63AB8458DE69}/RiriRUDiro.log"; }

LogLine parse_line(std::u16string_view text) {
  LogLine line;
  const size_t open = text.find(u" (");
  const size_t close = text.find(u") ", open == std::u16string_view::npos ? 0 : open);
  if (open == std::u16string_view::npos || close == std::u16string_view::npos)
    return line;
  const std::u16string_view source = text.substr(open + 2, close - open - 2);
  line.function = source.substr(0, source.rfind(u':'));
  const std::u16string_view rest = text.substr(close + 2);
  const size_t space = rest.find(u' ');
  line.level = rest.substr(0, space);
  line.message = space == std::u16string_view::npos ? std::u16string() : std::u16string(rest.substr(space + 1));
  return line;
}

}  // namespace

std::vector<LogLine> ParseLogFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string raw = bytes.str();
  std::u16string text(raw.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(static_cast<uint8_t>(raw[2 * i]) | static_cast<uint8_t>(raw[2 * i + 1]) << 8);
  if (!text.empty() && text.front() == u'\xFEFF')
    text.erase(0, 1);
  std::vector<LogLine> lines;
  size_t start = 0;
  for (size_t end; (end = text.find(u"\r\n", start)) != std::u16string::npos; start = end + 2)
    lines.push_back(parse_line(std::u16string_view(text).substr(start, end - start)));
  return lines;
}

size_t LogCapture::Mark() { return ParseLogFile(log_file()).size(); }

std::vector<LogLine> LogCapture::LinesSince(size_t mark) {
  std::vector<LogLine> lines = ParseLogFile(log_file());
  return mark >= lines.size() ? std::vector<LogLine>() : std::vector<LogLine>(lines.begin() + mark, lines.end());
}

bool LogCapture::Has(size_t mark, std::u16string_view function, std::u16string_view message) {
  for (const LogLine& line : LinesSince(mark)) {
    if (line.function == function && line.message == message)
      return true;
  }
  return false;
}

const std::string& LogCapture::Folder() { return g_folder; }

}  // namespace vq::testing
