// The fourteen exports of libUpdateAgent.so: each turns its arguments into a
// task record and hands it to the agent thread's servers (or sends its
// statistics event). Built into the library only.
#include <exception>
#include <mutex>

#include "common/log_writer.h"
#include "updateagent/agent_runtime.h"
#include "updateagent/export_records.h"
#include "updateagent/statistics_report.h"
#include "updateagent/update_agent_api.h"

#define VQ_EXPORT __attribute__((visibility("default")))

namespace {

// The library's own log, named before its first line.
void NameTheLog() {
  static std::once_flag named;
  std::call_once(named, [] { SetProcessLogName(u"UpdateAgentDemoLogs"); });
}

UpdateAgentRuntime& Agent() {
  NameTheLog();
  return ProcessUpdateAgent();
}

CommonArgs Common(UPDATE_COMMON_ARGS) { return CommonArgs{UPDATE_COMMON_NAMES}; }

// The record of the agent checks; `skin_package` for the UI variant.
UpdateTaskInfo AgentCheckTask(UPDATE_COMMON_ARGS, UPDATE_AGENT_ARGS, bool skin_package) {
  return AgentTask(Common(UPDATE_COMMON_NAMES), AgentArgs{UPDATE_AGENT_NAMES}, skin_package);
}

// Runs a server operation on the agent thread; `fallback` when anything
// throws (nothing crosses the boundary).
template <typename Result, typename Work>
Result OnAgent(Result fallback, Work&& work) noexcept {
  try {
    return Agent().Call(std::forward<Work>(work));
  } catch (const std::exception&) {
    return fallback;
  }
}

bool StartAgentCheck(UpdateTaskInfo task) noexcept {
  return OnAgent(false,
                 [&task](UpdateAgentRuntime::Servers& s) { return s.exe.CheckUpdateWithAgent(std::move(task)); });
}

bool StartNoUiCheck(UpdateTaskInfo task) noexcept {
  return OnAgent(false, [&task](UpdateAgentRuntime::Servers& s) { return s.exe.CheckUpdateNoUI(std::move(task)); });
}

int StartCabCheck(UpdateTaskInfo task) noexcept {
  return static_cast<int>(
      OnAgent(0u, [&task](UpdateAgentRuntime::Servers& s) { return s.cab.CheckCabUpdate(std::move(task)); }));
}

}  // namespace

extern "C" {

VQ_EXPORT bool CheckUpdateWithAgent(UPDATE_COMMON_ARGS, UPDATE_AGENT_ARGS) noexcept {
  try {
    return StartAgentCheck(AgentCheckTask(UPDATE_COMMON_NAMES, UPDATE_AGENT_NAMES, false));
  } catch (const std::exception&) {
    return false;
  }
}

VQ_EXPORT bool CheckUpdateWithAgentV1(UPDATE_COMMON_ARGS, UPDATE_AGENT_ARGS,
                                      UpdateAgentCallback event_callback) noexcept {
  try {
    UpdateTaskInfo task = AgentCheckTask(UPDATE_COMMON_NAMES, UPDATE_AGENT_NAMES, false);
    task.event_callback = std::move(event_callback);
    return StartAgentCheck(std::move(task));
  } catch (const std::exception&) {
    return false;
  }
}

VQ_EXPORT bool CheckUpdateWithAgentV2(UPDATE_COMMON_ARGS, UPDATE_AGENT_ARGS, UpdateAgentCallback event_callback,
                                      bool international, UpdateText ui_language) noexcept {
  try {
    UpdateTaskInfo task = AgentCheckTask(UPDATE_COMMON_NAMES, UPDATE_AGENT_NAMES, false);
    task.event_callback = std::move(event_callback);
    task.international = international;
    task.ui_language = TextOf(ui_language);
    return StartAgentCheck(std::move(task));
  } catch (const std::exception&) {
    return false;
  }
}

VQ_EXPORT bool CheckUpdateWithAgentUI(UPDATE_COMMON_ARGS, UPDATE_AGENT_ARGS,
                                      UpdateAgentCallback event_callback) noexcept {
  try {
    UpdateTaskInfo task = AgentCheckTask(UPDATE_COMMON_NAMES, UPDATE_AGENT_NAMES, true);
    task.event_callback = std::move(event_callback);
    KeepSkinPackagePath(task.skin_package);
    return StartAgentCheck(std::move(task));
  } catch (const std::exception&) {
    return false;
  }
}

VQ_EXPORT unsigned int CheckUpdateWithCallback(UPDATE_COMMON_ARGS, UpdateAgentCallback result_callback,
                                               UpdateText environment) noexcept {
  try {
    UpdateTaskInfo task = CommonTask(Common(UPDATE_COMMON_NAMES));
    task.result_callback = std::move(result_callback);
    task.environment = TextOf(environment);
    task.state = 1;
    return OnAgent(0u,
                   [&task](UpdateAgentRuntime::Servers& s) { return s.exe.CheckUpdateWithCallback(std::move(task)); });
  } catch (const std::exception&) {
    return 0;
  }
}

VQ_EXPORT bool CheckUpdateWithCopydata(UPDATE_COMMON_ARGS, vq::win::Hwnd caller_window, int copy_data_value,
                                       UpdateText environment) noexcept {
  try {
    UpdateTaskInfo task = CommonTask(Common(UPDATE_COMMON_NAMES));
    task.caller_window = caller_window;
    task.caller_message = copy_data_value;
    task.environment = TextOf(environment);
    return StartNoUiCheck(std::move(task));
  } catch (const std::exception&) {
    return false;
  }
}

VQ_EXPORT bool CheckUpdateWithNoUI(UPDATE_COMMON_ARGS, UpdateText install_params, UpdateText environment) noexcept {
  try {
    UpdateTaskInfo task = CommonTask(Common(UPDATE_COMMON_NAMES));
    task.install_params = TextOf(install_params);
    task.environment = TextOf(environment);
    return StartNoUiCheck(std::move(task));
  } catch (const std::exception&) {
    return false;
  }
}

VQ_EXPORT bool CheckBrzCoreUpdate(UPDATE_COMMON_ARGS, UpdateText install_params, vq::win::Hwnd caller_window,
                                  UpdateText environment) noexcept {
  try {
    UpdateTaskInfo task = CommonTask(Common(UPDATE_COMMON_NAMES));
    task.install_params = TextOf(install_params);
    task.caller_window = caller_window;
    task.environment = TextOf(environment);
    task.product_key = u"brz";
    return StartNoUiCheck(std::move(task));
  } catch (const std::exception&) {
    return false;
  }
}

VQ_EXPORT int CheckCabUpdate(UpdateText app_name, UpdateText app_version, UpdateText plug_id, UpdateText plug_app_name,
                             UpdateText plug_version, UpdateText channel, UpdateText new_channel,
                             UpdateText client_arch, UpdateText environment, int silent, int silent_type,
                             vq::win::Hwnd caller_window, int caller_message, UpdateText unpack_folder, int reg_root,
                             UpdateText reg_key, UpdateText reg_version_value, UpdateText reg_path_value) noexcept {
  try {
    CabArgs args{{app_name, app_version, plug_id, plug_app_name, plug_version, channel, new_channel, client_arch},
                 environment,
                 silent,
                 silent_type,
                 caller_window,
                 caller_message,
                 unpack_folder,
                 reg_root,
                 reg_key,
                 reg_version_value,
                 reg_path_value};
    return StartCabCheck(CabTask(args));
  } catch (const std::exception&) {
    return 0;
  }
}

VQ_EXPORT int CheckBrzGreenCoreCabUpdate(UpdateText app_name, UpdateText app_version, vq::win::Hwnd caller_window,
                                         int caller_message, UpdateText environment) noexcept {
  try {
    return StartCabCheck(BrzGreenCoreCabTask(app_name, app_version, caller_window, caller_message, environment));
  } catch (const std::exception&) {
    return 0;
  }
}

VQ_EXPORT bool ReportInstFinish(UPDATE_REPORT_ARGS) noexcept {
  try {
    NameTheLog();
    NetworkModule::ReportInstFinish(ReportTask({biz, sub_biz, ver, tid, action, from, channel, ochannel, environment}));
  } catch (const std::exception&) {
  }
  return true;
}

VQ_EXPORT bool ReportInstFinishSync(UPDATE_REPORT_ARGS) noexcept {
  try {
    NameTheLog();
    return NetworkModule::ReportInstFinishSync(
        ReportTask({biz, sub_biz, ver, tid, action, from, channel, ochannel, environment}));
  } catch (const std::exception&) {
    return false;
  }
}

VQ_EXPORT bool CancelAllCallbackTasks() noexcept {
  return OnAgent(false, [](UpdateAgentRuntime::Servers& s) { return s.exe.CancelAllCallbackTasks(); });
}

VQ_EXPORT bool CancelCallbackTask(unsigned int task_id) noexcept {
  return OnAgent(false, [task_id](UpdateAgentRuntime::Servers& s) { return s.exe.CancelCallbackTask(task_id); });
}

}  // extern "C"
