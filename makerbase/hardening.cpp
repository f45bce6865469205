#include "makerbase/hardening.h"

#include <cstdlib>

#include "common/app_paths.h"
#include "makerbase/win32_codes.h"
#include "platform/folders/folders.h"
#include "platform/ini/ini_file.h"
#include "platform/settings/settings_store.h"
#include "platform/text/split.h"
#include "platform/text/utf.h"

using vq::platform::IniFile;
using vq::platform::SettingsStore;
using vq::text::equals_ignore_ascii_case;

namespace {

constexpr char16_t kDefaultDirectoriesSection[] = u"Runtime\\DefaultDllDirectories";
constexpr char16_t kKnownDllsSection[] = u"Runtime\\KnownDLLs";
constexpr char16_t kEnvironmentSection[] = u"Environment";
constexpr std::u16string_view kMacroStart = u"<REGISTRY:";

bool StartsWithIgnoreCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && equals_ignore_ascii_case(text.substr(0, prefix.size()), prefix);
}

// "%NAME%" -> the variable's value; an unknown name stays as written, and
// so does a lone '%'.
std::u16string ExpandEnvironment(std::u16string_view text) {
  std::u16string out;
  size_t at = 0;
  while (at < text.size()) {
    size_t open = text.find(u'%', at);
    size_t close = open == text.npos ? text.npos : text.find(u'%', open + 1);
    if (close == text.npos) {
      out += text.substr(at);
      break;
    }
    out += text.substr(at, open - at);
    const std::u16string_view name = text.substr(open + 1, close - open - 1);
    const char* value = name.empty() ? nullptr : std::getenv(vq::text::to_utf8(name).c_str());
    if (value) {
      out += vq::text::from_utf8(value);
      at = close + 1;
    } else {
      out += text.substr(open, close - open + 1);
      at = close + 1;
    }
  }
  return out;
}

// The store behind a macro root; false for a root that is not one or has no
// store on this system.
bool StoreOfRoot(std::u16string_view* key, SettingsStore* store) {
  struct Root {
    std::u16string_view name;
    int hive;  // 1 local machine, 2 current user, 0 none here
  };
  static const Root kRoots[] = {
      {u"HKEY_LOCAL_MACHINE", 1}, {u"HKLM", 1}, {u"HKEY_CURRENT_USER", 2}, {u"HKCU", 2},
      {u"HKEY_CLASSES_ROOT", 0},  {u"HKCR", 0}, {u"HKEY_USERS", 0},
  };
  for (const Root& root : kRoots) {
    if (!StartsWithIgnoreCase(*key, root.name))
      continue;
    std::u16string_view rest = key->substr(root.name.size());
    if (!rest.empty() && rest[0] != u'\\')
      return false;
    if (root.hive == 0)
      return false;
    *store = root.hive == 1 ? SettingsStore::local_machine() : SettingsStore::current_user();
    *key = rest.empty() ? rest : rest.substr(1);
    return true;
  }
  return false;
}

// One macro body (between "<REGISTRY:" and '>') -> its value.
uint32_t ReadMacroValue(std::u16string_view body, std::u16string* value) {
  const size_t at_sign = body.find(u'@');
  std::u16string_view key = body.substr(0, at_sign);
  const std::u16string_view name = at_sign == body.npos ? std::u16string_view() : body.substr(at_sign + 1);
  SettingsStore store("");
  if (!StoreOfRoot(&key, &store))
    return maker_error::ERROR_FUNCTION_FAILED;
  // Only strings count; the store keeps no values at a hive's root.
  if (key.empty() || store.get_string(key, name, value) != vq::platform::SettingsStatus::Ok)
    return maker_error::ERROR_FUNCTION_FAILED;
  return maker_error::ERROR_SUCCESS;
}

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && (s.front() == u' ' || s.front() == u'\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\t'))
    s.remove_suffix(1);
  return s;
}

}  // namespace

uint32_t ExpandRegistryMacros(std::u16string_view text, std::u16string* out) {
  std::u16string result;
  size_t at = 0;
  for (;;) {
    const size_t open = text.find(u'<', at);
    result += text.substr(at, open == text.npos ? text.npos : open - at);
    if (open == text.npos)
      break;
    if (!StartsWithIgnoreCase(text.substr(open), kMacroStart))
      return maker_error::ERROR_FUNCTION_FAILED;
    const size_t body_at = open + kMacroStart.size();
    const size_t close = text.find(u'>', body_at);
    if (close == text.npos)
      return maker_error::ERROR_FUNCTION_FAILED;
    std::u16string value;
    if (uint32_t error = ReadMacroValue(text.substr(body_at, close - body_at), &value))
      return error;
    result += value;
    at = close + 1;
  }
  *out = std::move(result);
  return maker_error::ERROR_SUCCESS;
}

uint32_t ResolveHardeningEntry(std::u16string_view entry, std::u16string_view base_folder, bool directory,
                               std::u16string* out) {
  std::u16string text(entry);
  if (text.find(u'%') != text.npos)
    text = ExpandEnvironment(text);
  if (text.empty())
    return maker_error::ERROR_FUNCTION_FAILED;
  if (text.find(u'<') != text.npos) {
    if (uint32_t error = ExpandRegistryMacros(std::u16string(text), &text))
      return error;
  }
  const bool absolute = text[0] == u'/' || text[0] == u'\\';
  if (directory)
    text += u'/';
  std::u16string resolved = PathJoin(absolute ? u"/" : base_folder, text);
  if (resolved.size() >= kHardeningPathLimit)
    return maker_error::ERROR_FUNCTION_FAILED;
  *out = std::move(resolved);
  return maker_error::ERROR_SUCCESS;
}

HardeningConfig HardeningConfig::Load(std::u16string_view program_folder) {
  HardeningConfig config;
  IniFile ini;
  std::u16string folder = PathJoin(program_folder, u"");
  for (;;) {
    if (folder.size() + 10 < kHardeningPathLimit) {
      // A file that exists but cannot be read still ends the search, so a
      // damaged one close to the program never lets one further up win.
      const auto status = IniFile::load(vq::text::to_utf8(PathJoin(folder, kHardeningFileName)), &ini);
      if (status != IniFile::LoadStatus::NotFound) {
        config.file_folder_ = folder;
        break;
      }
    }
    if (folder.empty() || folder == u"/")
      return config;
    folder = GetParentFolder(folder);
  }
  if (const auto* lines = ini.section_lines(kDefaultDirectoriesSection)) {
    for (const std::u16string& line : *lines) {
      std::u16string directory;
      if (ResolveHardeningEntry(line, config.file_folder_, true, &directory) == maker_error::ERROR_SUCCESS)
        config.default_directories_.push_back(std::move(directory));
    }
  }
  if (const auto* lines = ini.section_lines(kKnownDllsSection)) {
    for (const std::u16string& line : *lines) {
      const size_t equals = line.find(u'=');
      if (equals == line.npos || equals + 1 == line.size())
        continue;
      KnownDll known{std::u16string(Trim(std::u16string_view(line).substr(0, equals))), {}};
      for (std::u16string_view item :
           vq::text::split(std::u16string_view(line).substr(equals + 1), u";", vq::text::EmptyPieces::keep)) {
        item = Trim(item);
        std::u16string path;
        if (!item.empty() &&
            ResolveHardeningEntry(item, config.file_folder_, false, &path) == maker_error::ERROR_SUCCESS)
          known.candidates.push_back(std::move(path));
      }
      config.known_dlls_.push_back(std::move(known));
    }
  }
  if (const auto* lines = ini.section_lines(kEnvironmentSection))
    config.environment_ = *lines;
  return config;
}

std::u16string HardeningConfig::EnvironmentValue(std::u16string_view name, std::u16string_view fallback) const {
  for (const std::u16string& line : environment_) {
    const size_t equals = line.find(u'=');
    if (!equals_ignore_ascii_case(Trim(std::u16string_view(line).substr(0, equals)), name))
      continue;
    if (equals == line.npos)
      return {};
    return std::u16string(Trim(std::u16string_view(line).substr(equals + 1)));
  }
  return std::u16string(fallback);
}

const HardeningConfig& ProcessHardening() {
  static const HardeningConfig config = HardeningConfig::Load(vq::text::from_utf8(vq::platform::program_folder()));
  return config;
}

std::u16string GetHardeningEnvironment(std::u16string_view name, std::u16string_view fallback) {
  return ProcessHardening().EnvironmentValue(name, fallback);
}
