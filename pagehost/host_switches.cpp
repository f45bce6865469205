#include "pagehost/host_switches.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "pagehost/engine_lookup.h"
#include "pagehost/host_folders.h"
#include "pageipc/host_text.h"
#include "platform/folders/folders.h"
#include "platform/text/case_fold.h"
#include "platform/text/split.h"
#include "platform/text/utf.h"

namespace {

constexpr size_t kEngineKindLimit = 260;

bool Exists(std::u16string_view path) { return vq::platform::path_exists(vq::text::to_utf8(path)); }

bool IsSwitch(std::u16string_view argument) {
  return argument.size() >= 2 && (argument[0] == u'-' || argument[0] == u'/');
}

std::u16string Lower(std::u16string_view text) {
  std::u16string lower(text);
  for (char16_t& c : lower)
    c = vq::text::fold_case(c);
  return lower;
}

struct Features {
  std::mutex mutex;
  std::optional<std::vector<std::u16string>> list;
};

Features& EngineFeatures() {
  static Features features;
  return features;
}

void SetVariable(const char* name, std::u16string_view value) { ::setenv(name, vq::text::to_utf8(value).c_str(), 1); }

}  // namespace

HostSwitches& HostSwitches::Get() {
  static HostSwitches switches;
  return switches;
}

size_t HostSwitches::Parse(const std::vector<std::u16string>& arguments) {
  switches_.clear();
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::u16string& argument = arguments[i];
    if (argument.empty())
      continue;
    if (Exists(argument)) {
      switches_.emplace(u"local_video_url", std::vector<std::u16string>{argument});
      continue;
    }
    if (!IsSwitch(argument))
      continue;
    std::u16string_view name = argument;
    std::vector<std::u16string> values;
    if (const size_t split = name.find_first_of(u"=:"); split != std::u16string_view::npos) {
      if (split + 1 < name.size())
        values.emplace_back(name.substr(split + 1));
      name = name.substr(0, split);
    }
    for (; i + 1 < arguments.size() && !IsSwitch(arguments[i + 1]); ++i) {
      if (!arguments[i + 1].empty())
        values.push_back(arguments[i + 1]);
    }
    name.remove_prefix(std::min(name.find_first_not_of(u'-'), name.size()));
    name.remove_prefix(std::min(name.find_first_not_of(u'/'), name.size()));
    if (name.empty())
      continue;
    if (values.empty())
      values.emplace_back();
    switches_.emplace(Lower(name), std::move(values));
  }
  return switches_.size();
}

bool HostSwitches::Has(std::u16string_view name) const { return switches_.find(Lower(name)) != switches_.end(); }

std::u16string HostSwitches::GetValue(std::u16string_view name, size_t index, std::u16string_view default_value) const {
  const auto found = switches_.find(Lower(name));
  if (found == switches_.end() || index >= found->second.size())
    return std::u16string(default_value);
  return found->second[index];
}

int32_t HostSwitches::GetInt(std::u16string_view name, size_t index, int32_t default_value) const {
  const std::u16string value = GetValue(name, index);
  return value.empty() ? default_value : pagehost::ReadLeadingInt(value);
}

std::u16string HostSwitches::GetJoined(std::u16string_view name) const {
  const auto found = switches_.find(Lower(name));
  std::u16string joined;
  if (found == switches_.end())
    return joined;
  for (const std::u16string& value : found->second) {
    if (!joined.empty())
      joined += u' ';
    joined += value;
  }
  return joined;
}

bool HasEngineFeature(std::u16string_view feature) {
  Features& features = EngineFeatures();
  std::lock_guard lock(features.mutex);
  if (!features.list) {
    std::u16string list = HostSwitches::Get().GetJoined(u"enable-features");
    std::replace(list.begin(), list.end(), u' ', u';');
    features.list.emplace();
    for (std::u16string_view item : vq::text::split(list, u";", vq::text::EmptyPieces::keep))
      features.list->emplace_back(item);
  }
  for (const std::u16string& item : *features.list) {
    if (item.empty())
      return false;
    if (vq::text::equals_ignore_case(item, feature))
      return true;
  }
  return false;
}

void ResetEngineFeaturesForTesting() {
  std::lock_guard lock(EngineFeatures().mutex);
  EngineFeatures().list.reset();
}

bool PrepareEngineEnvironment() {
  HostSwitches& switches = HostSwitches::Get();
  if (switches.Count() == 0)
    return false;
  const bool engine_child = switches.Has(u"type");
  if (!engine_child) {
    ::unsetenv(kEngineKindVariable);
    ::unsetenv(kEngineCorePathVariable);
  }
  if (const std::u16string core_path = switches.GetValue(u"core_path"); !core_path.empty()) {
    SetVariable(kEngineCorePathVariable, core_path);
  } else {
    std::u16string kind = switches.GetValue(u"core_type");
    if (engine_child && kind.empty()) {
      const char* inherited = std::getenv(kEngineKindVariable);
      kind = vq::text::from_utf8(inherited ? inherited : "").substr(0, kEngineKindLimit);
    }
    const bool eb = vq::text::equals_ignore_ascii_case(kind, u"eb");
    if (eb)
      SetEngineProductSelector(1);
    if (!engine_child) {
      if (!eb)
        return true;
      SetVariable(kEngineKindVariable, kind);
    }
  }
  if (switches.Has(u"sdkinst") || switches.Has(u"sdkuninst"))
    return true;
  // The engine reads "enable-features" itself; the process has no DPI
  // awareness to choose here.
  if (const std::u16string path = switches.GetValue(u"local_web_path"); Exists(path))
    SetLocalWebResourcePath(path);
  return false;
}
