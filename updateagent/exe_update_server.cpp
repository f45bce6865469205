#include "updateagent/exe_update_server.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "common/app_paths.h"
#include "common/log_writer.h"
#include "common/text_utils.h"
#include "platform/base64/base64.h"
#include "platform/folders/folders.h"
#include "platform/text/utf.h"
#include "platform/text/wformat.h"
#include "updateagent/network_module.h"
#include "updateagent/package_start.h"
#include "updateagent/publisher_check.h"
#include "updateagent/update_helpers.h"
#include "updateagent/update_service_settings.h"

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

ExeUpdateServer::ExeUpdateServer(UpdateNetwork* network, CopyDataSender copy_data, PackageStarter starter)
    : network_(network), copy_data_(std::move(copy_data)), starter_(std::move(starter)) {}

bool ExeUpdateServer::checkUpdate(UpdateTaskInfo& task) {
  const std::u16string name = GetTaskName(task);
  if (name.empty())
    return false;
  vq::platform::NamedLock lock = vq::platform::NamedLock::try_acquire(name);
  if (!lock.held()) {
    VQ_LOG(kLogError, u"[检查更新服务]互斥锁%s已经存在", name.c_str());
    return false;
  }
  task.from = u"ckupdate";
  task.ver = task.plug_app_name.empty() ? task.app_version : task.plug_version;
  task.sub_biz = name;
  task.tid = NewGuidDigits();
  task.task_id = update_interface_helper::NextTaskId();
  task.task_name = name;
  tasks_[task.task_id] = task;
  locks_[name] = std::move(lock);
  if (network_->RequestUpdateInfo(task))
    return true;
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
    Event(copy, u"terminate_error");  // no window stays to show the failure
  } else {
    TakeUpdateAnswer(answer, &task);
    if (StartDownload(task))
      return;
  }
  RemoveTask(copy);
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
  if (task.download_url.empty())
    return false;
  task.package_path = MakeDownloadTargetPath(task);
  if (auto it = tasks_.find(task.task_id); it != tasks_.end())
    it->second.package_path = task.package_path;
  if (checkFileValidity(task)) {
    InstallPackage(task);
    RemoveTask(task);
    return true;
  }
  task.action = u"cli_pkg_start_down";
  NetworkModule::ReportInstFinish(task);
  if (network_->Download(task))
    return true;
  RemoveTask(task);
  return false;
}

void ExeUpdateServer::OnDownloadComplete(unsigned int task_id, bool success, const std::u16string& path) {
  auto it = tasks_.find(task_id);
  if (it == tasks_.end())
    return;
  it->second.package_path = path;
  UpdateTaskInfo task = it->second;
  if (success && checkFileValidity(task)) {
    Event(task, u"download_success");
    task.action = u"cli_pkg_start_down";
    NetworkModule::ReportInstFinish(task);
    InstallPackage(task);
  } else {
    Event(task, u"terminate_error");
  }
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
  if (!vq::text::equals_ignore_case(GetFileVersionString(task.package_path), task.answer_version))
    failure = u"[检查更新服务]文件版本校验失败，文件路径为[%s]， 任务ID为[%d]";
  else if (task.ver_sha256.empty() ||
           !vq::text::equals_ignore_case(update_helpers::FileSha256Hex(task.package_path), task.ver_sha256))
    failure = u"[检查更新服务]文件SHA256校验失败，文件路径为[%s]， 任务ID为[%d]";
  else if (!task.ver_md5.empty() &&
           !vq::text::equals_ignore_case(update_helpers::FileMd5Hex(task.package_path), task.ver_md5))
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
