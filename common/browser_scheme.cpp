#include "common/browser_scheme.h"

#include <sstream>

#include "common/log_writer.h"
#include "platform/desktop/desktop_entry_text.h"
#include "platform/fd/small_file.h"
#include "platform/folders/folders.h"
#include "platform/text/utf.h"

namespace {

constexpr char16_t kSource[] = u"NuvLoginHelper::RegisterBrowserCallbackScheme";
constexpr char kDefaultsSection[] = "[Default Applications]";

bool IsSchemeCharacter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
}

// `text` with `key`=`value` in the section, replacing the key's old line;
// the section is added when missing. Every other line stays.
std::string WithDefault(const std::string& text, const std::string& key, const std::string& value) {
  std::istringstream in(text);
  std::string out;
  std::string line;
  bool in_section = false;
  bool written = false;
  const auto write = [&] {
    out += key + "=" + value + "\n";
    written = true;
  };
  while (std::getline(in, line)) {
    if (!line.empty() && line.front() == '[') {
      if (in_section && !written)
        write();
      in_section = line == kDefaultsSection;
    } else if (in_section && line.rfind(key + "=", 0) == 0) {
      if (!written)
        write();
      continue;
    }
    out += line + "\n";
  }
  if (!written) {
    if (!in_section)
      out += std::string(kDefaultsSection) + "\n";
    write();
  }
  return out;
}

}  // namespace

std::u16string BrowserCallbackScheme(const std::u16string& app_name) {
  if (app_name.empty())
    return {};
  std::u16string scheme = kBrowserSchemePrefix;
  for (char16_t c : app_name) {
    if (c >= u'A' && c <= u'Z')
      c = static_cast<char16_t>(c - u'A' + u'a');
    if (!IsSchemeCharacter(c))
      return {};
    scheme += c;
  }
  return scheme;
}

bool RegisterBrowserCallbackScheme(const std::u16string& app_name, const std::u16string& program) {
  if (app_name.empty())
    return false;
  const std::string scheme = vq::text::to_utf8(BrowserCallbackScheme(app_name));
  if (scheme.empty()) {
    WriteLog(kLogError, kSource, __LINE__, u"[NuvBrowser]RegisterScheme: appName[%s] cannot name a URL scheme",
             app_name);
    return false;
  }
  const std::string applications = vq::platform::xdg_data_home() + "/applications";
  const std::string entry_name = scheme + ".desktop";
  std::string entry = "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Zel Login Service\n";
  entry += "Exec=" + vq::platform::EscapeDesktopValue(vq::platform::ExecArgument(vq::text::to_utf8(program))) + " %u\n";
  entry += "MimeType=x-scheme-handler/" + scheme + ";\nNoDisplay=true\nTerminal=false\n";
  if (!vq::platform::create_folders(applications) ||
      !vq::platform::replace_file(applications + "/" + entry_name, entry, 0644).ok()) {
    WriteLog(kLogError, kSource, __LINE__, u"[NuvBrowser]RegisterScheme write desktop entry failed, folder[%s]",
             vq::text::from_utf8(applications));
    return false;
  }
  const std::string config = vq::platform::xdg_config_home();
  const std::string list = config + "/mimeapps.list";
  // A missing list starts empty; a list past 1 MiB is not the user's.
  const vq::platform::Result<std::string> old = vq::platform::read_small_file(list, 1u << 20);
  const std::string text = old.ok() ? old.value() : std::string();
  if (!vq::platform::create_folders(config) ||
      !vq::platform::replace_file(list, WithDefault(text, "x-scheme-handler/" + scheme, entry_name), 0644).ok()) {
    WriteLog(kLogError, kSource, __LINE__, u"[NuvBrowser]RegisterScheme set default failed, list[%s]",
             vq::text::from_utf8(list));
    return false;
  }
  return true;
}
