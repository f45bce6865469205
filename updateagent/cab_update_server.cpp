#include "updateagent/cab_update_server.h"

#include <thread>

#include "common/json_utils.h"
#include "common/log_writer.h"
#include "platform/folders/folders.h"
#include "platform/settings/settings_store.h"
#include "platform/text/utf.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "updateagent/cab_unpack.h"
#include "updateagent/network_module.h"
#include "updateagent/publisher_check.h"
#include "updateagent/unpack_cancel_registry.h"
#include "updateagent/update_helpers.h"
#include "updateagent/update_service_settings.h"

using update_interface_helper::GetTaskName;
using update_interface_helper::UpdateTaskInfo;
namespace win = vq::win;

namespace {

// Roots of the settings stores by their registry numbers.
constexpr int kRootCurrentUser = 2;
constexpr int kRootLocalMachine = 3;

void TakeText(const Json::Value& answer, const char* name, std::u16string* field) {
  if (answer.isObject() && answer[name].isString())
    *field = vq::text::from_utf8(answer[name].asString());
}

}  // namespace

bool SetRegistryString(std::u16string_view subkey, std::u16string_view value_name, std::u16string_view text, int root) {
  if (subkey.empty() || (root != kRootCurrentUser && root != kRootLocalMachine))
    return false;
  vq::platform::SettingsStore store = root == kRootCurrentUser ? vq::platform::SettingsStore::current_user()
                                                               : vq::platform::SettingsStore::local_machine();
  return store.set_string(subkey, value_name, text) == vq::platform::SettingsStatus::Ok;
}

std::u16string GetBrzGreenCoreInstallPath(bool x64) {
  const char16_t* key = x64 ? u"Software\\BrzGreenCore\\x64" : u"Software\\BrzGreenCore\\x86";
  std::u16string path;
  if (vq::platform::SettingsStore::current_user().get_string(key, u"path", &path) == vq::platform::SettingsStatus::Ok &&
      !path.empty() && vq::platform::is_folder(vq::text::to_utf8(path))) {
    while (path.size() > 1 && path.back() == u'/')
      path.pop_back();
    const size_t slash = path.find_last_of(u'/');
    if (slash != std::u16string::npos)
      return slash == 0 ? std::u16string(u"/") : path.substr(0, slash);
  }
  return update_helpers::GetAppDataPath(x64 ? u"brzgreencore/x64" : u"brzgreencore/x86");
}

CabUpdateServer::CabUpdateServer(UpdateNetwork* network, CallerPoster poster)
    : network_(network), poster_(poster), joiner_(std::move(poster)) {}

CabUpdateServer::~CabUpdateServer() {
  {
    std::lock_guard lock(running_mu_);
    stopping_ = true;
    for (const auto& [cancel_id, task_id] : running_)
      CancelUnpack(cancel_id);
  }
  workers_.wait_all();
  for (auto& [name, window] : windows_)
    closing_.insert(window);
  windows_.clear();
  while (!closing_.empty()) {
    OrvCabMsgWnd* window = *closing_.begin();
    closing_.erase(closing_.begin());
    if (window->window())
      win::destroy_window(window->window());
    else
      delete window;
  }
}

size_t CabUpdateServer::ReceiverCountForTesting(const std::u16string& task_name) const {
  auto it = windows_.find(task_name);
  return it == windows_.end() ? 0 : it->second->ReceiverCount();
}

OrvCabMsgWnd* CabUpdateServer::WindowOf(unsigned int task_id) {
  auto task = tasks_.find(task_id);
  if (task == tasks_.end())
    return nullptr;
  auto it = windows_.find(task->second.task_name);
  return it == windows_.end() ? nullptr : it->second;
}

bool CabUpdateServer::JoinRunningTask(const UpdateTaskInfo& task, const std::u16string& name) {
  const auto message = static_cast<uint32_t>(task.caller_message);
  if (auto it = windows_.find(name); it != windows_.end()) {
    win::post_message(it->second->window(), WM_CAB_TASK_JOIN, message, win::to_lparam(task.caller_window));
    return true;
  }
  return joiner_.Join(name, task.caller_window, message) != CabTaskJoiner::Result::kUnreachable;
}

unsigned int CabUpdateServer::CheckCabUpdate(UpdateTaskInfo task) {
  const std::u16string name = GetTaskName(task);
  if (name.empty())
    return kNotStarted;
  vq::platform::NamedLock lock = vq::platform::NamedLock::try_acquire(name);
  if (!lock.held()) {
    if (!vq::platform::NamedLock::is_held(name)) {
      VQ_LOG(kLogError, u"[检查更新服务]无法创建互斥锁%s", name.c_str());
      return kNotStarted;
    }
    VQ_LOG(kLogError, u"[检查更新服务]互斥锁%s已经存在", name.c_str());
    if (JoinRunningTask(task, name))
      VQ_LOG(kLogError, u"[检查更新服务]有相同任务正在执行，并入");
    else
      VQ_LOG(kLogError, u"[检查更新服务]有相同任务正在执行，无法并入");
    return kAlreadyRunning;
  }
  RemoveLeftoverDownloads(task);
  task.task_id = update_interface_helper::NextTaskId();
  task.task_name = name;
  tasks_[task.task_id] = task;
  locks_[name] = std::move(lock);
  auto window = std::make_unique<OrvCabMsgWnd>(name, poster_, this);
  if (!window->Create()) {
    RemoveTask(task);
    return kNotStarted;
  }
  OrvCabMsgWnd* raw = window.release();  // deleted with its window
  windows_[name] = raw;
  if (task.caller_window)
    raw->Join(task.caller_window, static_cast<uint32_t>(task.caller_message));
  if (!network_->RequestUpdateInfo(task)) {
    RemoveTask(task);
    return kNotStarted;
  }
  return task.task_id;
}

void CabUpdateServer::OnUpdateInfo(unsigned int task_id, bool success, int failure_kind, const Json::Value& answer) {
  auto it = tasks_.find(task_id);
  if (it == tasks_.end())
    return;
  UpdateTaskInfo& task = it->second;
  if (!success && RetryPinned(*network_, failure_kind, &task))
    return;
  if (success) {
    TakeText(answer, "verMd5", &task.ver_md5);
    TakeText(answer, "downloadUrl", &task.download_url);
    TakeText(answer, "version", &task.answer_version);
  }
  const bool found = success && !task.download_url.empty() && IsVersionText(task.answer_version);
  if (OrvCabMsgWnd* window = WindowOf(task_id))
    window->NotifyCheckResult(task_id, found);
  if (!found) {
    RemoveTask(task);
    return;
  }
  task.package_path = MakeDownloadTargetPath(task);
  if (checkFileValidity(task)) {
    StartUnpack(task);
    return;
  }
  if (network_->Download(task))
    return;
  if (OrvCabMsgWnd* window = WindowOf(task_id))
    window->NotifyDownloadResult(task_id, false);
  RemoveTask(task);
}

void CabUpdateServer::OnDownloadProgress(unsigned int task_id, bool file_download, int percent) {
  if (!file_download)
    return;
  if (OrvCabMsgWnd* window = WindowOf(task_id))
    window->NotifyDownloadProgress(task_id, percent);
}

void CabUpdateServer::OnDownloadComplete(unsigned int task_id, bool success, const std::u16string&) {
  auto it = tasks_.find(task_id);
  if (it == tasks_.end())
    return;
  OrvCabMsgWnd* window = WindowOf(task_id);
  if (window)
    window->NotifyDownloadResult(task_id, success);
  if (success) {
    const bool valid = checkFileValidity(it->second);
    if (window)
      window->NotifyVerifyResult(task_id, valid);
    if (valid) {
      StartUnpack(it->second);
      return;
    }
  }
  RemoveTask(it->second);
}

bool CabUpdateServer::checkFileValidity(const UpdateTaskInfo& task) {
  if (!vq::platform::is_regular_file(vq::text::to_utf8(task.package_path))) {
    VQ_LOG(kLogError, u"[检查更新服务]文件不存在， 任务ID为[%d]", task.task_id);
    return false;
  }
  if (!CheckPublisherSignature(task.package_path, CurrentPublisherPolicy())) {
    VQ_LOG(kLogError, u"[检查更新服务]文件签名失败， 任务ID为[%d]", task.task_id);
    return false;
  }
  if (!vq::text::equals_ignore_ascii_case(update_helpers::FileMd5Hex(task.package_path), task.ver_md5)) {
    VQ_LOG(kLogError, u"[检查更新服务]文件MD5校验失败， 任务ID为[%d]", task.task_id);
    return false;
  }
  return true;
}

void CabUpdateServer::RemoveTask(const UpdateTaskInfo& task) { EndTask(task.task_id); }

void CabUpdateServer::EndTask(unsigned int task_id) {
  auto it = tasks_.find(task_id);
  if (it == tasks_.end())
    return;
  const std::u16string name = it->second.task_name;
  tasks_.erase(it);
  if (auto window = windows_.find(name); window != windows_.end()) {
    window->second->Close();
    closing_.insert(window->second);
    windows_.erase(window);
  }
  locks_.erase(name);
}

void CabUpdateServer::StartUnpack(const UpdateTaskInfo& task) {
  OrvCabMsgWnd* window = WindowOf(task.task_id);
  const win::Hwnd handle = window ? window->window() : win::Hwnd{};
  if (!workers_.start("CabUnpack", [this, task, handle] { UnpackTask(task, handle); }))
    VQ_LOG(kLogError, u"No thread for the unpack of task %u", task.task_id);
}

bool CabUpdateServer::UnpackTask(const UpdateTaskInfo& task, win::Hwnd window) {
  const std::u16string destination = update_helpers::JoinFolder(task.unpack_folder, task.answer_version);
  UnpackProgressCallable progress = [this, window](int cancel_id, unsigned int task_id, int percent) {
    {
      std::lock_guard lock(running_mu_);
      running_[cancel_id] = task_id;
      if (stopping_)
        CancelUnpack(cancel_id);
    }
    win::post_message(window, WM_CAB_TASK_PROGRESS, task_id, percent);
  };
  int cancel_id = -1;
  bool ok = UnpackCab(task.package_path, destination, &cancel_id, task.task_id, progress);
  {
    std::lock_guard lock(running_mu_);
    running_.erase(cancel_id);
  }
  if (ok && task.reg_root >= 1 && task.reg_root <= 5 && !task.reg_path_value.empty()) {
    ok = SetRegistryString(task.reg_key, task.reg_version_value, task.answer_version, task.reg_root) &&
         SetRegistryString(task.reg_key, task.reg_path_value, destination, task.reg_root);
  }
  win::post_message(window, WM_CAB_TASK_PROGRESS, task.task_id, ok ? kStageDone : kStageFailed);
  return ok;
}
