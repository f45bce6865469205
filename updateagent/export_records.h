// The task records the exports build from their arguments (a null text is
// empty text). Pure functions apart from the browser-engine cabinet record,
// which reads the engine's recorded version and folder from the current
// user's settings. Any thread.
#pragma once

#include <string>

#include "updateagent/update_task_info.h"

using update_interface_helper::UpdateTaskInfo;

// The twelve leading arguments of the executable checks.
struct CommonArgs {
  const char16_t* app_name = nullptr;
  const char16_t* app_version = nullptr;
  const char16_t* plug_id = nullptr;
  const char16_t* plug_app_name = nullptr;
  const char16_t* plug_version = nullptr;
  const char16_t* channel = nullptr;
  const char16_t* new_channel = nullptr;
  const char16_t* client_arch = nullptr;
  int silent = 1;
  int silent_type = -1;
  int last_active = -1;
  int is_force = -1;
};

// Arguments 13-22 of the agent checks.
struct AgentArgs {
  int window_position = 9;
  const char16_t* install_params = nullptr;
  const char16_t* theme_or_skin = nullptr;  // the theme, or the skin package of the UI variant
  const char16_t* display_name = nullptr;
  const char16_t* icon_path = nullptr;
  const char16_t* silent_switch = nullptr;
  const char16_t* download_page_url = nullptr;
  const char16_t* environment = nullptr;
  const char16_t* biz = nullptr;
  const char16_t* tid_arg_prefix = nullptr;
};

struct CabArgs {
  const char16_t* texts[8] = {};  // the eight texts of CommonArgs, in that order
  const char16_t* environment = nullptr;
  int silent = 1;
  int silent_type = -1;
  vq::win::Hwnd caller_window;
  int caller_message = 0;
  const char16_t* unpack_folder = nullptr;
  int reg_root = 1;
  const char16_t* reg_key = nullptr;
  const char16_t* reg_version_value = nullptr;
  const char16_t* reg_path_value = nullptr;
};

struct ReportArgs {
  const char16_t* biz = nullptr;
  const char16_t* sub_biz = nullptr;
  const char16_t* ver = nullptr;
  const char16_t* tid = nullptr;
  const char16_t* action = nullptr;
  const char16_t* from = nullptr;
  const char16_t* channel = nullptr;
  const char16_t* ochannel = nullptr;
  const char16_t* environment = nullptr;
};

std::u16string TextOf(const char16_t* text);

UpdateTaskInfo CommonTask(const CommonArgs& args);
// `skin_package` puts argument 15 into skin_package instead of theme_name.
UpdateTaskInfo AgentTask(const CommonArgs& common, const AgentArgs& agent, bool skin_package);
UpdateTaskInfo CabTask(const CabArgs& args);
UpdateTaskInfo BrzGreenCoreCabTask(const char16_t* app_name, const char16_t* app_version, vq::win::Hwnd caller_window,
                                   int caller_message, const char16_t* environment);
// "channel" goes to new_channel and "ochannel" to channel.
UpdateTaskInfo ReportTask(const ReportArgs& args);

// The skin package of the last UI check, kept for the update window's
// start-up.
void KeepSkinPackagePath(const std::u16string& path);
std::u16string KeptSkinPackagePath();
