#include "common/browser_scheme.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/log_writer.h"
#include "platform/desktop/desktop_entry_text.h"
#include "platform/fd/small_file.h"
#include "platform/folders/folders.h"
#include "platform/text/utf.h"

namespace {

constexpr char16_t kSource[] = u"NuvLoginHelper::RegisterBrowserCallbackScheme";
constexpr char16_t kUnregisterSource[] = u"NuvLoginHelper::UnregisterBrowserCallbackSchemes";
constexpr char kDefaultsSection[] = "[Default Applications]";
// A list past this is not the user's; an entry past this is not ours.
constexpr uint64_t kMaxListBytes = 1u << 20;
constexpr uint64_t kMaxEntryBytes = 64u << 10;
// The entry's text around its program: the head up to "Exec=", the tail
// from the address's field code on.
constexpr char kEntryHead[] = "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Zel Login Service\nExec=";

std::string EntryTail(const std::string& scheme) {
  return " %u\nMimeType=x-scheme-handler/" + scheme + ";\nNoDisplay=true\nTerminal=false\n";
}

// True when `text` is the entry written for the scheme, whatever program
// its one Exec line names.
bool IsEntryOfScheme(std::string_view text, const std::string& scheme) {
  const std::string tail = EntryTail(scheme);
  const std::string_view head = kEntryHead;
  if (text.size() <= head.size() + tail.size() || !text.starts_with(head) || !text.ends_with(tail))
    return false;
  return text.substr(head.size(), text.size() - head.size() - tail.size()).find('\n') == std::string_view::npos;
}

bool IsSchemeCharacter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
}

// The lines of `text`, each with its line feed (the last may have none).
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const size_t length = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return lines;
}

std::string_view WithoutFeed(std::string_view line) {
  return line.ends_with('\n') ? line.substr(0, line.size() - 1) : line;
}

// A list this code can rewrite without changing what it says to anyone
// else: UTF-8 lines ending in a line feed, each blank, a comment, a group
// header or, inside a group, "key=value". A carriage return or any other
// control character but tab makes it someone else's format (a reader that
// keeps the CR in a value), so such a list is never touched.
bool IsEditableList(std::string_view text) {
  if (vq::text::to_utf8(vq::text::from_utf8(text)) != text)
    return false;
  bool in_group = false;
  for (const std::string_view whole : Lines(text)) {
    const std::string_view line = WithoutFeed(whole);
    for (const char c : line) {
      if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F)
        return false;
    }
    if (line.empty() || line.front() == '#')
      continue;
    if (line.front() == '[') {
      if (line.size() < 3 || line.back() != ']' || line.find_first_of("[]", 1) != line.size() - 1)
        return false;
      in_group = true;
    } else if (!in_group || line.find('=') == 0 || line.find('=') == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

// `text` with `key`=`value` in the defaults section, replacing the key's old
// line; the section is added when missing. Every other byte stays.
std::string WithDefault(std::string_view text, const std::string& key, const std::string& value) {
  std::string out;
  bool in_section = false;
  bool written = false;
  const auto write = [&] {
    if (!out.empty() && out.back() != '\n')
      out += '\n';
    out += key + "=" + value + "\n";
    written = true;
  };
  for (const std::string_view whole : Lines(text)) {
    const std::string_view line = WithoutFeed(whole);
    if (!line.empty() && line.front() == '[') {
      if (in_section && !written)
        write();
      in_section = line == kDefaultsSection;
    } else if (in_section && line.starts_with(key + "=")) {
      if (!written)
        write();
      continue;
    }
    out += whole;
  }
  if (!written) {
    if (!in_section) {
      if (!out.empty() && out.back() != '\n')
        out += '\n';
      out += std::string(kDefaultsSection) + "\n";
    }
    write();
  }
  return out;
}

// `text` without the lines `key`=`value` of the defaults section; every
// other byte stays, but for a section header (and the blank lines after it)
// that only held lines taken out, as when the registration made the section.
std::string WithoutDefault(std::string_view text, const std::string& key, const std::string& value) {
  const std::string ours = key + "=" + value;
  std::string out;
  std::string held;  // a defaults header and blank lines, until something else is in its section
  bool in_section = false;
  bool removed = false;
  const auto end_section = [&] {
    if (!removed)
      out += held;
    held.clear();
    removed = false;
  };
  for (const std::string_view whole : Lines(text)) {
    const std::string_view line = WithoutFeed(whole);
    if (!line.empty() && line.front() == '[') {
      end_section();
      in_section = line == kDefaultsSection;
      if (in_section) {
        held = whole;
        continue;
      }
    } else if (in_section && line == ours) {
      removed = true;
      continue;
    } else if (!held.empty() && line.empty()) {
      held += whole;
      continue;
    } else if (!held.empty()) {
      out += held;
      held.clear();
    }
    out += whole;
  }
  end_section();
  return out;
}

// The scheme of an entry's file name "nuvloginserver-<app>.desktop"; empty
// for any other name.
std::string SchemeOfEntry(const std::string& file_name) {
  constexpr std::string_view kSuffix = ".desktop";
  const std::string prefix = vq::text::to_utf8(kBrowserSchemePrefix);
  if (file_name.size() <= prefix.size() + kSuffix.size() || !file_name.starts_with(prefix) ||
      !file_name.ends_with(kSuffix))
    return {};
  std::string scheme = file_name.substr(0, file_name.size() - kSuffix.size());
  for (char c : scheme.substr(prefix.size())) {
    if (!IsSchemeCharacter(static_cast<char16_t>(static_cast<unsigned char>(c))))
      return {};
  }
  return scheme;
}

// Removes the scheme's default from the user's list, when it names our
// entry; a list that cannot be read as a file (a link among them) stays.
void RemoveDefault(const std::string& config, const std::string& scheme) {
  const std::string list = config + "/mimeapps.list";
  const vq::platform::Result<std::string> old = vq::platform::read_small_file(list, kMaxListBytes);
  if (!old.ok() || !IsEditableList(old.value()))
    return;
  const std::string text = WithoutDefault(old.value(), "x-scheme-handler/" + scheme, scheme + ".desktop");
  if (text == old.value())
    return;
  std::error_code error;
  if (text.empty()) {
    // Nothing but what the registration wrote: the list goes as it came.
    if (!std::filesystem::remove(list, error))
      WriteLog(kLogError, kUnregisterSource, __LINE__, u"[NuvBrowser]UnregisterScheme list[%s] not removed",
               vq::text::from_utf8(list));
    return;
  }
  const auto mode = std::filesystem::status(list, error).permissions();
  const unsigned bits = error ? 0644u : static_cast<unsigned>(mode & std::filesystem::perms::mask);
  if (!vq::platform::replace_file(list, text, bits).ok())
    WriteLog(kLogError, kUnregisterSource, __LINE__, u"[NuvBrowser]UnregisterScheme list[%s] not rewritten",
             vq::text::from_utf8(list));
}

}  // namespace

std::vector<std::string> UnregisterBrowserCallbackSchemes(const std::vector<std::string>& programs,
                                                          const std::vector<std::u16string>& app_names,
                                                          const std::string& applications, const std::string& config) {
  std::vector<std::string> own_schemes;
  for (const std::u16string& name : app_names) {
    if (const std::u16string scheme = BrowserCallbackScheme(name); !scheme.empty())
      own_schemes.push_back(vq::text::to_utf8(scheme));
  }
  std::vector<std::string> removed;
  std::error_code error;
  std::filesystem::directory_iterator it(applications, error);
  for (const std::filesystem::directory_iterator end; !error && it != end; it.increment(error)) {
    const std::filesystem::directory_entry& item = *it;
    const std::string scheme = SchemeOfEntry(item.path().filename().string());
    if (scheme.empty())
      continue;
    // Only a regular file (never through a link) holding exactly what we
    // write is ours: for one of the programs, or for any program when the
    // scheme is one of the applications' own (an earlier build, or a copy
    // of the service run from elsewhere, registered another path).
    const vq::platform::Result<std::string> text = vq::platform::read_small_file(item.path().string(), kMaxEntryBytes);
    if (!text.ok())
      continue;
    const bool own_scheme = std::find(own_schemes.begin(), own_schemes.end(), scheme) != own_schemes.end();
    const bool ours = (own_scheme && IsEntryOfScheme(text.value(), scheme)) ||
                      std::any_of(programs.begin(), programs.end(), [&](const std::string& program) {
                        return !program.empty() && text.value() == BrowserSchemeEntryText(scheme, program);
                      });
    std::error_code gone;
    if (ours && std::filesystem::remove(item.path(), gone))
      removed.push_back(scheme);
  }
  for (const std::string& scheme : removed)
    RemoveDefault(config, scheme);
  return removed;
}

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

std::string BrowserSchemeEntryText(const std::string& scheme, const std::string& program) {
  return kEntryHead + vq::platform::EscapeDesktopValue(vq::platform::ExecArgument(program)) + EntryTail(scheme);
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
  const std::string entry = BrowserSchemeEntryText(scheme, vq::text::to_utf8(program));
  if (!vq::platform::create_folders(applications) ||
      !vq::platform::replace_file(applications + "/" + entry_name, entry, 0644).ok()) {
    WriteLog(kLogError, kSource, __LINE__, u"[NuvBrowser]RegisterScheme write desktop entry failed, folder[%s]",
             vq::text::from_utf8(applications));
    return false;
  }
  const std::string config = vq::platform::xdg_config_home();
  const std::string list = config + "/mimeapps.list";
  // A missing list starts empty. One that cannot be read as a file (a link
  // to the user's own, a folder, a list past 1 MiB) or not parsed as one is
  // left as it is: writing ours in its place would drop every other choice
  // it holds.
  const vq::platform::Result<std::string> old = vq::platform::read_small_file(list, kMaxListBytes);
  if ((!old.ok() && old.error().kind != vq::platform::ErrorKind::not_found) ||
      (old.ok() && !IsEditableList(old.value()))) {
    WriteLog(kLogError, kSource, __LINE__, u"[NuvBrowser]RegisterScheme list[%s] unreadable, left as it is",
             vq::text::from_utf8(list));
    return false;
  }
  const std::string text = old.ok() ? old.value() : std::string();
  if (!vq::platform::create_folders(config) ||
      !vq::platform::replace_file(list, WithDefault(text, "x-scheme-handler/" + scheme, entry_name), 0644).ok()) {
    WriteLog(kLogError, kSource, __LINE__, u"[NuvBrowser]RegisterScheme set default failed, list[%s]",
             vq::text::from_utf8(list));
    return false;
  }
  return true;
}
