#include "mainapp/windows/update_check.h"

#include <memory>
#include <string>
#include <vector>

#include "common/app_paths.h"
#include "common/app_settings.h"
#include "platform/module/module.h"
#include "platform/text/utf.h"
#include "zuruva.h"

namespace {

constexpr char kUpdateLibrary[] = "UpdateAgent.dll";

const char16_t* TextOrNull(const std::u16string& text) { return text.empty() ? nullptr : text.c_str(); }

// The library once found, kept for the life of the process: its threads
// may run after any call returns. Libraries a test replaced stay loaded too.
struct UpdateCacheInstance {
  std::string file_name = kUpdateLibrary;
  const vq::platform::Module* module = nullptr;
  std::vector<std::unique_ptr<vq::platform::Module>> loaded;
};

UpdateCacheInstance& Cache() {
  static UpdateCacheInstance cache;
  return cache;
}

}  // namespace

const char16_t* UpdateLanguageCode(int language) {
  switch (language) {
    case kLanguageChinese: return u"zh-cn";
    case kLanguageRussian: return u"ru";
    default: return u"en";
  }
}

UpdateCheckParams MakeUpdateCheckParams(bool silent) {
  UpdateCheckParams params;
  params.app_name = kUpdateAppName;
  params.silent = silent ? 1 : 0;
  params.window_position = silent ? kUpdatePositionCorner : kUpdatePositionCentre;
  params.silent_switch = u"--silent";
  ReadRegistryString(kConfigKey, kUpEnvironmentValue, params.environment, CurrentUserRoot());
  params.display_name = zuruva::GetLangText(u"STRID_MAINWND_PRODUCT_NAME");
  params.ui_language = UpdateLanguageCode(ReadLanguageSetting());
  params.theme_name = u"springgreen";
  params.international = 1;
  params.icon_path = GetProgramFolderFile(u"icon.png");
  params.app_version = GetFileVersionString(GetProgramFolderFile(kMainExeName));
  return params;
}

bool LoadUpdateAgent() {
  UpdateCacheInstance& cache = Cache();
  if (cache.module != nullptr)
    return true;
  auto module = std::make_unique<vq::platform::Module>(vq::platform::Module::load(cache.file_name));
  if (!module->loaded())
    return false;
  cache.module = module.get();
  cache.loaded.push_back(std::move(module));
  return true;
}

bool CallUpdateAgent(const UpdateCheckParams& p) {
  const vq::platform::Module* module = Cache().module;
  if (module == nullptr || p.international == 0)
    return false;
  const auto check = reinterpret_cast<decltype(&CheckUpdateWithAgentV2)>(module->symbol("CheckUpdateWithAgentV2"));
  if (check == nullptr)
    return false;
  return check(TextOrNull(p.app_name), TextOrNull(p.app_version), TextOrNull(p.plug_id), TextOrNull(p.plug_app_name),
               TextOrNull(p.plug_version), TextOrNull(p.channel), TextOrNull(p.new_channel), TextOrNull(p.client_arch),
               p.silent, p.silent_type, p.last_active, p.is_force, p.window_position, TextOrNull(p.install_params),
               TextOrNull(p.theme_name), TextOrNull(p.display_name), TextOrNull(p.icon_path),
               TextOrNull(p.silent_switch), TextOrNull(p.download_page_url), TextOrNull(p.environment),
               TextOrNull(p.biz), TextOrNull(p.tid_arg_prefix), p.callback, p.international != 0,
               TextOrNull(p.ui_language));
}

void SetUpdateLibraryForTesting(const std::string& file_name) {
  Cache().file_name = file_name.empty() ? kUpdateLibrary : file_name;
  Cache().module = nullptr;
}
