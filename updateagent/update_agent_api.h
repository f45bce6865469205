// The exported functions of libUpdateAgent.so, for the programs that load it
// (dlopen by path, dlsym by name). C linkage; texts are UTF-16 and a null
// text means empty; window handles are the caller's own (its process must
// serve its windows, platform/window/remote_window.h, and each window must
// declare what it is given: its stage message with a task id in wparam and a
// 32-bit stage value in lparam, or its copy kind); callables cross by value
// (caller and library share the standard library). Every function returns at
// once; outcomes come later through the channel the function names. Nothing
// throws.
//
// The twelve leading arguments of the executable checks (UPDATE_COMMON_ARGS):
//   app_name, app_version, plug_id, plug_app_name, plug_version, channel,
//   new_channel, client_arch (texts); silent, silent_type, last_active,
//   is_force (ints; negative: not sent, silent always sent).
#pragma once

#include <functional>

#include "platform/window/win_types.h"

using UpdateAgentCallback = std::function<void(unsigned int, const char16_t*)>;
using UpdateText = const char16_t*;

#define UPDATE_COMMON_ARGS                                                                                            \
  UpdateText app_name, UpdateText app_version, UpdateText plug_id, UpdateText plug_app_name, UpdateText plug_version, \
      UpdateText channel, UpdateText new_channel, UpdateText client_arch, int silent, int silent_type,                \
      int last_active, int is_force

// Arguments 13-22 of the agent checks.
#define UPDATE_AGENT_ARGS                                                                                   \
  int window_position, UpdateText install_params, UpdateText theme_name, UpdateText display_name,           \
      UpdateText icon_path, UpdateText silent_switch, UpdateText download_page_url, UpdateText environment, \
      UpdateText biz, UpdateText tid_arg_prefix

// The same names without their types, for passing them on.
#define UPDATE_COMMON_NAMES                                                                                            \
  app_name, app_version, plug_id, plug_app_name, plug_version, channel, new_channel, client_arch, silent, silent_type, \
      last_active, is_force
#define UPDATE_AGENT_NAMES                                                                                             \
  window_position, install_params, theme_name, display_name, icon_path, silent_switch, download_page_url, environment, \
      biz, tid_arg_prefix

#define UPDATE_REPORT_ARGS                                                                                \
  UpdateText biz, UpdateText sub_biz, UpdateText ver, UpdateText tid, UpdateText action, UpdateText from, \
      UpdateText channel, UpdateText ochannel, UpdateText environment

extern "C" {

// True when the task started (its window, when it has one, shows the rest).
bool CheckUpdateWithAgent(UPDATE_COMMON_ARGS, UPDATE_AGENT_ARGS) noexcept;
bool CheckUpdateWithAgentV1(UPDATE_COMMON_ARGS, UPDATE_AGENT_ARGS, UpdateAgentCallback event_callback) noexcept;
bool CheckUpdateWithAgentV2(UPDATE_COMMON_ARGS, UPDATE_AGENT_ARGS, UpdateAgentCallback event_callback,
                            bool international, UpdateText ui_language) noexcept;
// As V1, with argument 15 the path of a skin package instead of a theme.
bool CheckUpdateWithAgentUI(UPDATE_COMMON_ARGS, UPDATE_AGENT_ARGS, UpdateAgentCallback event_callback) noexcept;
// The task id (1000 or more), 0 when it did not start.
unsigned int CheckUpdateWithCallback(UPDATE_COMMON_ARGS, UpdateAgentCallback result_callback,
                                     UpdateText environment) noexcept;
bool CheckUpdateWithCopydata(UPDATE_COMMON_ARGS, vq::win::Hwnd caller_window, int copy_data_value,
                             UpdateText environment) noexcept;
bool CheckUpdateWithNoUI(UPDATE_COMMON_ARGS, UpdateText install_params, UpdateText environment) noexcept;
bool CheckBrzCoreUpdate(UPDATE_COMMON_ARGS, UpdateText install_params, vq::win::Hwnd caller_window,
                        UpdateText environment) noexcept;

// Cabinet tasks: the new task id; 1 when a task of that name already runs
// (the caller joined it when it could; a caller message of 0 leaves it); 0
// when it did not start. Stages reach caller_window as caller_message.
int CheckCabUpdate(UpdateText app_name, UpdateText app_version, UpdateText plug_id, UpdateText plug_app_name,
                   UpdateText plug_version, UpdateText channel, UpdateText new_channel, UpdateText client_arch,
                   UpdateText environment, int silent, int silent_type, vq::win::Hwnd caller_window, int caller_message,
                   UpdateText unpack_folder, int reg_root, UpdateText reg_key, UpdateText reg_version_value,
                   UpdateText reg_path_value) noexcept;
int CheckBrzGreenCoreCabUpdate(UpdateText app_name, UpdateText app_version, vq::win::Hwnd caller_window,
                               int caller_message, UpdateText environment) noexcept;

// Statistics: on a thread of its own (always true), or on the calling
// thread (true when the request went through).
bool ReportInstFinish(UPDATE_REPORT_ARGS) noexcept;
bool ReportInstFinishSync(UPDATE_REPORT_ARGS) noexcept;

// Callback-mode tasks: the result callback is no longer called.
bool CancelAllCallbackTasks() noexcept;
bool CancelCallbackTask(unsigned int task_id) noexcept;

}  // extern "C"
