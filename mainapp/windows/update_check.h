// The update check: the main window hands the update library
// (libUpdateAgent.so of the program folder) one record of what to check,
// and the library does the rest (requests, downloads, its own window) on
// its own threads.
//
// The library is loaded at the first check and never unloaded; only
// "CheckUpdateWithAgentV2" is bound. UI thread.
#pragma once

#include <string>

#include "updateagent/update_agent_api.h"

inline constexpr char16_t kUpdateAppName[] = u"rudo_revavir_iziduv";
inline constexpr char16_t kUpEnvironmentValue[] = u"upEnvironment";
inline constexpr int kUpdatePositionCorner = 9;
inline constexpr int kUpdatePositionCentre = 5;

// What one call of the update library gets. The texts map onto the
// arguments of CheckUpdateWithAgentV2 (update_agent_api.h): install_params
// is its 14th, theme_name the state-image name prefix (15th), silent_switch
// the 18th, biz and tid_arg_prefix the 21st and 22nd.
struct UpdateCheckParams {
  int international = 0;
  int is_force = -1;
  int silent = 1;
  int window_position = kUpdatePositionCorner;
  int silent_type = -1;
  int last_active = -1;
  std::u16string biz;
  std::u16string theme_name;
  std::u16string client_arch;
  std::u16string channel;
  std::u16string app_name;
  std::u16string icon_path;
  std::u16string plug_id;
  std::u16string download_page_url;
  std::u16string display_name;
  std::u16string ui_language;
  std::u16string tid_arg_prefix;
  std::u16string app_version;
  std::u16string install_params;
  std::u16string plug_app_name;
  std::u16string new_channel;
  std::u16string environment;
  std::u16string silent_switch;
  std::u16string plug_version;
  UpdateAgentCallback callback;
};

// The record of a check: at start-up (silent, the update window in the
// corner) or from the menu (not silent, centred).
UpdateCheckParams MakeUpdateCheckParams(bool silent);
// "en", "zh-cn" or "ru" for the language setting 0, 1 or 2.
const char16_t* UpdateLanguageCode(int language);

// Loads the library from the program folder (once; later calls only find
// it again); false when it is missing or does not load.
bool LoadUpdateAgent();
// Calls the library's "CheckUpdateWithAgentV2" with the record; false
// without the library (not loaded by LoadUpdateAgent), without that export
// or without the international flag, else the export's answer. No other
// export is tried.
bool CallUpdateAgent(const UpdateCheckParams& params);

// Tests use a library of another file name in the program folder; the
// loaded one is forgotten (never unloaded).
void SetUpdateLibraryForTesting(const std::string& file_name);
