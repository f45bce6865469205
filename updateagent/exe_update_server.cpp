#include "updateagent/exe_update_server.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "common/app_paths.h"
#include "common/log_writer.h"
#include "common/system_utils.h"
#include "common/text_utils.h"
#include "platform/base64/base64.h"
#include "platform/folders/folders.h"
#include "platform/text/utf.h"
#include "platform/text/wformat.h"
#include "platform/window/desktop.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "platform/window/x11/backend_choice.h"
#include "updateagent/export_records.h"
#include "updateagent/network_module.h"
#include "updateagent/package_start.h"
#include "updateagent/publisher_check.h"
#include "updateagent/update_helpers.h"
#include "updateagent/update_service_settings.h"
#include "zuruva/core/framework.h"

using update_interface_helper::GetTaskName;
using update_interface_helper::UpdateTaskInfo;

namespace {

constexpr uint32_t kCopyDataTimeoutMs = 2000;

// A string as it is, a number as decimal text.
void TakeText(const Json::Value& answer, const char* name, std::u16string* field) {
  const Json::Value& value = answer[name];
  if (value.isString())
    *field = vq::text::from_utf8(value.asString());
  else if (value.isUInt64())
    *field = vq::text::wformat(u"%I64u", value.asUInt64());
  else if (value.isInt64())
    *field = vq::text::wformat(u"%I64d", value.asInt64());
  else if (value.isDouble())
    *field = vq::text::wformat(u"%f", value.asDouble());
}

// An integer, or a string read as a decimal integer.
void TakeInt(const Json::Value& answer, const char* name, int* field) {
  const Json::Value& value = answer[name];
  if (value.isInt())
    *field = value.asInt();
  else if (value.isString())
    *field = static_cast<int>(std::strtol(value.asCString(), nullptr, 10));
}

std::string StyledText(const Json::Value& answer) { return Json::StyledWriter().write(answer); }

}  // namespace

void TakeUpdateAnswer(const Json::Value& answer, UpdateTaskInfo* task) {
  if (!answer.isObject())
    return;
  TakeText(answer, "verMd5", &task->ver_md5);
  TakeText(answer, "verSha256", &task->ver_sha256);
  TakeText(answer, "pkgSignature", &task->package_signature);
  TakeText(answer, "downloadUrl", &task->download_url);
  TakeText(answer, "pdownUrl", &task->pdown_url);
  TakeText(answer, "extParam", &task->ext_param);
  TakeText(answer, "version", &task->answer_version);
  if (answer["versionDesc"].isArray()) {
    task->version_desc.clear();
    for (const Json::Value& line : answer["versionDesc"])
      task->version_desc.push_back(line.isString() ? vq::text::from_utf8(line.asString()) : std::u16string());
  }
  TakeInt(answer, "isForce", &task->answer_is_force);
  TakeInt(answer, "isSilent", &task->answer_is_silent);
}

bool HasUpdateWindow(const UpdateTaskInfo& task) { return !task.theme_name.empty() || !task.skin_package.empty(); }

ExeUpdateServer::ExeUpdateServer(UpdateNetwork* network, CopyDataSender copy_data, PackageStarter starter,
                                 UpdateWindowEnvironment window_environment)
    : network_(network),
      copy_data_(std::move(copy_data)),
      starter_(std::move(starter)),
      window_environment_(std::move(window_environment)) {}

ExeUpdateServer::~ExeUpdateServer() {
  // The windows outlive the tables; they must not call back into them.
  for (auto& [id, window] : task_windows_) {
    if (window != nullptr && vq::win::is_window(window->GetHwnd())) {
      vq::win::post_message(window->GetHwnd(), vq::win::WM_CLOSE, 0, 0);
      window->DetachServer();
    }
  }
  task_windows_.clear();
  if (ui_started_)
    zuruva::Shutdown();
}

bool ExeUpdateServer::InitUiResources() {
  if (ui_started_)
    return true;
  ui_started_ = true;
  // This copy of the windowing layer (the library's own) shows its windows
  // on a display of its own, whose events the agent thread pumps.
  if (!vq::win::backend_installed()) {
    std::string error;
    display_ = vq::win::open_chosen_backend(&error);
    if (!display_)
      VQ_LOG(kLogError, u"[检查更新服务]没有显示设备: %hs", error.c_str());
  }
  const std::u16string package = KeptSkinPackagePath();
  if (package.empty() || !vq::platform::is_regular_file(vq::text::to_utf8(package)) ||
      zuruva::SetResourceZipFile(vq::text::to_utf8(package), "") != 0)
    zuruva::SetResourceZip(kUpdateSkinResource, kUpdateSkinType, "");
  zuruva::Init(u"resources\\", u"themes\\default", u"lang\\zh-CN", 1);
  return true;
}

bool ExeUpdateServer::CreateTaskWindow(const UpdateTaskInfo& task) {
  InitUiResources();
  auto window = std::make_unique<OrvUpdateUIWnd>(task, this, window_environment_);
  OrvUpdateUIWnd* object = window.get();
  const vq::win::Hwnd hwnd = window->Create();
  if (!hwnd)
    return false;
  // The calling program's window owns it, so a click there does not bury
  // the answer under it; the program's windows live on the other display
  // connection of this process.
  if (const uint64_t owner = vq::win::native_process_window(); owner != 0)
    vq::win::set_native_owner(hwnd, owner);
  (void)window.release();  // deleted when its window is gone
  task_windows_[task.task_id] = object;
  name_windows_[task.task_name] = hwnd;
  window_tasks_[hwnd.value] = task.task_id;
  return true;
}

OrvUpdateUIWnd* ExeUpdateServer::WindowOf(unsigned int task_id) const {
  auto it = task_windows_.find(task_id);
  if (it == task_windows_.end() || it->second == nullptr || !vq::win::is_window(it->second->GetHwnd()))
    return nullptr;
  return it->second;
}

bool ExeUpdateServer::checkUpdate(UpdateTaskInfo& task) {
  const std::u16string name = GetTaskName(task);
  if (name.empty())
    return false;
  vq::platform::NamedLock lock = vq::platform::NamedLock::try_acquire(name);
  if (!lock.held()) {
    VQ_LOG(kLogError, u"[检查更新服务]互斥锁%s已经存在", name.c_str());
    // A task of this process with a window comes forward.
    auto shown = name_windows_.find(name);
    if (task.silent == 0 && shown != name_windows_.end() && vq::win::is_window(shown->second)) {
      if (auto owner = window_tasks_.find(shown->second.value); owner != window_tasks_.end()) {
        if (auto running = tasks_.find(owner->second); running != tasks_.end())
          running->second.silent = 0;
      }
      vq::win::show_window(shown->second, vq::win::SW_SHOW);
      ForceForegroundWindow(shown->second);
    }
    return false;
  }
  // What a run that ended mid-download (closed, quit, killed) left goes
  // before this task downloads anew.
  RemoveLeftoverDownloads(task);
  task.from = u"ckupdate";
  task.ver = task.plug_app_name.empty() ? task.app_version : task.plug_version;
  task.sub_biz = name;
  task.tid = NewGuidDigits();
  task.task_id = update_interface_helper::NextTaskId();
  task.task_name = name;
  tasks_[task.task_id] = task;
  locks_[name] = std::move(lock);
  if (HasUpdateWindow(task) && !CreateTaskWindow(task)) {
    RemoveTask(task);
    return false;
  }
  if (network_->RequestUpdateInfo(task))
    return true;
  if (OrvUpdateUIWnd* window = WindowOf(task.task_id))
    window->ShowCheckFailed();
  RemoveTask(task);
  return false;
}

bool ExeUpdateServer::CheckUpdateWithAgent(UpdateTaskInfo task) { return checkUpdate(task); }

unsigned int ExeUpdateServer::CheckUpdateWithCallback(UpdateTaskInfo task) {
  return checkUpdate(task) ? task.task_id : 0;
}

bool ExeUpdateServer::CheckUpdateNoUI(UpdateTaskInfo task) { return checkUpdate(task); }

void ExeUpdateServer::Event(const UpdateTaskInfo& task, const char16_t* event) {
  if (task.event_callback)
    task.event_callback(task.task_id, event);
}

void ExeUpdateServer::OnUpdateInfo(unsigned int task_id, bool success, int failure_kind, const Json::Value& answer) {
  auto it = tasks_.find(task_id);
  if (it == tasks_.end())
    return;
  UpdateTaskInfo& task = it->second;
  if (!success && RetryPinned(*network_, failure_kind, &task))
    return;
  const UpdateTaskInfo copy = task;
  if (copy.caller_window && (!vq::text::equals_ignore_case(copy.product_key, u"brz") || copy.result_callback)) {
    DeliverCopyData(copy, success, answer);
  } else if (!copy.caller_window && copy.result_callback) {
    DeliverCallback(copy, success, answer);
  } else if (!success) {
    const bool shown = ShowUpdateFailedInWindow(copy);
    Event(copy, shown ? u"continue_error" : u"terminate_error");
  } else {
    TakeUpdateAnswer(answer, &task);
    const UpdateTaskInfo answered = task;
    if (!HasUpdateWindow(answered)) {
      if (StartDownload(answered))
        return;
    } else if (answered.download_url.empty()) {
      if (answered.silent != 0) {
        CloseWindowOfName(answered.task_name);
        Event(answered, u"terminate_error");
      } else {
        ShowAnswerInWindow(answered);
      }
    } else {
      ShowAnswerInWindow(answered);
      return;  // the window decides when the download starts
    }
  }
  RemoveTask(copy);
}

void ExeUpdateServer::CloseWindowOfName(const std::u16string& name) {
  if (auto it = name_windows_.find(name); it != name_windows_.end())
    vq::win::post_message(it->second, vq::win::WM_CLOSE, 0, 0);
}

bool ExeUpdateServer::ShowAnswerInWindow(const UpdateTaskInfo& task) {
  OrvUpdateUIWnd* window = WindowOf(task.task_id);
  return window != nullptr && window->ShowAnswer(task);
}

bool ExeUpdateServer::ShowUpdateFailedInWindow(const UpdateTaskInfo& task) {
  OrvUpdateUIWnd* window = WindowOf(task.task_id);
  return window != nullptr && window->ShowUpdateFailed();
}

void ExeUpdateServer::OnDownloadProgress(unsigned int task_id, bool file_download, int percent) {
  OrvUpdateUIWnd* window = WindowOf(task_id);
  if (window == nullptr)
    return;
  if (file_download)
    window->ShowUpdating(percent);
  else
    window->ShowChecking(percent);
}

void ExeUpdateServer::ForgetWindow(const UpdateTaskInfo& task) {
  if (auto it = task_windows_.find(task.task_id); it != task_windows_.end()) {
    if (it->second != nullptr)
      window_tasks_.erase(it->second->GetHwnd().value);
    task_windows_.erase(it);
  }
  name_windows_.erase(GetTaskName(task));
}

void ExeUpdateServer::DeliverCopyData(const UpdateTaskInfo& task, bool success, const Json::Value& answer) {
  const std::string text = success ? StyledText(answer) : std::string();
  // The terminating zero goes with the text.
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.c_str()), text.size() + 1);
  if (copy_data_)
    copy_data_(task.caller_window, static_cast<uintptr_t>(task.caller_message), bytes, kCopyDataTimeoutMs);
}

void ExeUpdateServer::DeliverCallback(const UpdateTaskInfo& task, bool success, const Json::Value& answer) {
  if (task.state != 1 || !task.result_callback)
    return;  // cancelled
  if (!success) {
    task.result_callback(task.task_id, nullptr);
    return;
  }
  const std::u16string text = vq::text::from_utf8(StyledText(answer));
  task.result_callback(task.task_id, text.c_str());
}

bool ExeUpdateServer::StartDownload(UpdateTaskInfo task) {
  auto running = tasks_.find(task.task_id);
  if (task.download_url.empty() || running == tasks_.end())
    return false;  // an ended task downloads nothing
  if (downloads_.count(task.task_id) != 0)
    return true;  // one download a task
  task.package_path = MakeDownloadTargetPath(task);
  running->second.package_path = task.package_path;
  if (checkFileValidity(task)) {
    InstallPackage(task);
    const auto shown = name_windows_.find(task.task_name);
    const vq::win::Hwnd window = shown != name_windows_.end() ? shown->second : vq::win::Hwnd{};
    RemoveTask(task);
    vq::win::post_message(window, vq::win::WM_CLOSE, 0, 0);
    return true;
  }
  task.action = u"cli_pkg_start_down";
  NetworkModule::ReportInstFinish(task);
  UpdateTaskInfo download = task;
  download.package_path = DownloadFileOf(task);
  if (network_->Download(download)) {
    downloads_[task.task_id] = download.package_path;
    return true;
  }
  RemoveTask(task);
  return false;
}

std::u16string ExeUpdateServer::DownloadFileOf(const UpdateTaskInfo& task) {
  if (task.package_path.empty())
    return {};
  return task.package_path + u"." + vq::text::wformat(u"%u", task.task_id) + u".download";
}

bool ExeUpdateServer::TakeDownloadedFile(unsigned int task_id, bool success, std::u16string* package_path) {
  auto download = downloads_.find(task_id);
  if (download == downloads_.end())
    return false;
  const std::string file = vq::text::to_utf8(download->second);
  downloads_.erase(download);
  std::error_code error;
  auto task = tasks_.find(task_id);
  if (task == tasks_.end()) {
    std::filesystem::remove(file, error);  // the task ended: nobody waits for it
    return false;
  }
  *package_path = task->second.package_path;
  if (success)
    std::filesystem::rename(file, vq::text::to_utf8(*package_path), error);
  if (!success || error) {
    std::filesystem::remove(file, error);
    return false;
  }
  return true;
}

void ExeUpdateServer::OnDownloadComplete(unsigned int task_id, bool success, const std::u16string&) {
  // The package arrived under the task's own name; only a task that still
  // runs takes it to the package's place, so a late download never
  // replaces a package a task has started (or checks or starts) since.
  std::u16string package_path;
  const bool arrived = TakeDownloadedFile(task_id, success, &package_path);
  auto it = tasks_.find(task_id);
  if (it == tasks_.end())
    return;
  if (!package_path.empty())
    it->second.package_path = package_path;
  UpdateTaskInfo task = it->second;
  if (arrived && checkFileValidity(task)) {
    vq::win::Hwnd shown;
    if (OrvUpdateUIWnd* window = WindowOf(task_id)) {
      window->ShowUpdating(100);
      shown = window->GetHwnd();
    }
    Event(task, u"download_success");
    task.action = u"cli_pkg_start_down";
    NetworkModule::ReportInstFinish(task);
    InstallPackage(task);
    RemoveTask(task);
    vq::win::post_message(shown, vq::win::WM_CLOSE, 0, 0);
    return;
  }
  const bool kept = ShowUpdateFailedInWindow(task);
  Event(task, kept ? u"continue_error" : u"terminate_error");
  RemoveTask(task);
}

bool ExeUpdateServer::checkFileValidity(const UpdateTaskInfo& task) {
  const std::string path = vq::text::to_utf8(task.package_path);
  const char16_t* failure = nullptr;
  if (!vq::platform::is_regular_file(path)) {
    VQ_LOG(kLogError, u"[检查更新服务]文件不存在，文件路径为[%s]， 任务ID为[%d]", task.package_path.c_str(),
           task.task_id);
    return false;
  }
  const std::optional<std::vector<uint8_t>> signature =
      vq::platform::base64_decode(vq::text::to_utf8(task.package_signature));
  std::string reason;
  if (!vq::text::equals_ignore_ascii_case(GetFileVersionString(task.package_path), task.answer_version))
    failure = u"[检查更新服务]文件版本校验失败，文件路径为[%s]， 任务ID为[%d]";
  else if (task.ver_sha256.empty() ||
           !vq::text::equals_ignore_ascii_case(update_helpers::FileSha256Hex(task.package_path), task.ver_sha256))
    failure = u"[检查更新服务]文件SHA256校验失败，文件路径为[%s]， 任务ID为[%d]";
  else if (!task.ver_md5.empty() &&
           !vq::text::equals_ignore_ascii_case(update_helpers::FileMd5Hex(task.package_path), task.ver_md5))
    failure = u"[检查更新服务]文件MD5校验失败，文件路径为[%s]， 任务ID为[%d]";
  else if (!signature ||
           !CheckDetachedPublisherSignature(task.package_path, *signature, CurrentPublisherPolicy(), &reason))
    failure = u"[检查更新服务]文件签名校验失败，文件路径为[%s]， 任务ID为[%d]";
  if (!failure)
    return true;
  VQ_LOG(kLogError, failure, task.package_path.c_str(), task.task_id);
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  return false;
}

void ExeUpdateServer::InstallPackage(const UpdateTaskInfo& task) {
  const std::u16string parameters = BuildPackageParameters(task);
  if (starter_ && starter_(task.package_path, parameters)) {
    Event(task, u"success");
    return;
  }
  VQ_LOG(kLogError, u"[检查更新服务]安装包启动失败，文件路径为[%s]， 任务ID为[%d]", task.package_path.c_str(),
         task.task_id);
  Event(task, u"terminate_error");
}

void ExeUpdateServer::RemoveTask(const UpdateTaskInfo& task) {
  auto it = tasks_.find(task.task_id);
  if (it == tasks_.end())
    return;
  const std::u16string name = it->second.task_name;
  tasks_.erase(it);
  locks_.erase(name);
  // Nobody takes the download of an ended task (its window was closed):
  // it stops now rather than running on, maybe until the program quits.
  if (downloads_.count(task.task_id) != 0)
    network_->CancelDownload(task.task_id);
  // The window may stay to show its last page; it no longer stands for a
  // running task of that name.
  if (auto shown = name_windows_.find(name); shown != name_windows_.end()) {
    window_tasks_.erase(shown->second.value);
    name_windows_.erase(shown);
  }
}

bool ExeUpdateServer::CancelAllCallbackTasks() {
  for (auto& [id, task] : tasks_)
    task.state = 2;
  return true;
}

bool ExeUpdateServer::CancelCallbackTask(unsigned int task_id) {
  auto it = tasks_.find(task_id);
  if (it == tasks_.end())
    return false;
  it->second.state = 2;
  return true;
}

const UpdateTaskInfo* ExeUpdateServer::TaskForTesting(unsigned int task_id) const {
  auto it = tasks_.find(task_id);
  return it == tasks_.end() ? nullptr : &it->second;
}

void ExeUpdateServer::AddTaskForTesting(UpdateTaskInfo task) {
  const unsigned int id = task.task_id;
  tasks_[id] = std::move(task);
}
