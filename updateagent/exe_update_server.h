// The server of executable-package update tasks: at most one task per task
// name among the user's processes (the named lock the cabinet server takes
// too), the table of running tasks, the update service's answer delivered
// the way the task asks for it (WM_COPYDATA to the caller's window, the
// result callable, or the download and start of the package), and the
// task's events ("download_success", "success", "continue_error",
// "terminate_error") to its event callable.
//
// The update window does not exist yet: a task with a theme or a skin
// package runs as a task without a window (its answer starts the download
// at once; a failure is "terminate_error", since no window stays to show
// it).
//
// Safe forms kept here: a package starts only after it passed every check
// against the signed answer (network_module.h refuses an unsigned answer
// that offers one): its version note equals the answer's "version", its
// SHA-256 equals "verSha256" (and its MD5 "verMd5" when given), and its
// detached signature "pkgSignature" (Base64 of DER) verifies against the
// publisher policy (publisher_check.h). A package that fails is deleted. A
// package that does not start gives "terminate_error", not "success".
//
// Thread: the agent's thread; no locks.
#pragma once

#include <map>

#include "platform/ipc/named_lock.h"
#include "updateagent/caller_delivery.h"
#include "updateagent/update_network.h"

// Starts a checked package with its parameters; false when it did not start.
using PackageStarter = std::function<bool(const std::u16string& path, const std::u16string& parameters)>;

class ExeUpdateServer final : public UpdateTaskReceiver {
 public:
  ExeUpdateServer(UpdateNetwork* network, CopyDataSender copy_data, PackageStarter starter);

  bool CheckUpdateWithAgent(update_interface_helper::UpdateTaskInfo task);
  // The new task's id, 0 when it did not start.
  unsigned int CheckUpdateWithCallback(update_interface_helper::UpdateTaskInfo task);
  bool CheckUpdateNoUI(update_interface_helper::UpdateTaskInfo task);

  // state = 2 on every task; true.
  bool CancelAllCallbackTasks();
  // state = 2 on the task; false for an unknown id.
  bool CancelCallbackTask(unsigned int task_id);

  void OnUpdateInfo(unsigned int task_id, bool success, int failure_kind, const Json::Value& answer) override;
  void OnDownloadComplete(unsigned int task_id, bool success, const std::u16string& path) override;
  void OnDownloadProgress(unsigned int, bool, int) override {}  // shown only by the update window

  // True when the package was started from a valid file already there, or
  // its download began.
  bool StartDownload(update_interface_helper::UpdateTaskInfo task);
  // The package file is the one the answer describes (each failure is
  // logged; a file that fails is deleted).
  bool checkFileValidity(const update_interface_helper::UpdateTaskInfo& task);
  void InstallPackage(const update_interface_helper::UpdateTaskInfo& task);
  void RemoveTask(const update_interface_helper::UpdateTaskInfo& task);

  // Tests: a task as the table holds it, or null.
  const update_interface_helper::UpdateTaskInfo* TaskForTesting(unsigned int task_id) const;
  void AddTaskForTesting(update_interface_helper::UpdateTaskInfo task);

 private:
  bool checkUpdate(update_interface_helper::UpdateTaskInfo& task);
  void DeliverCopyData(const update_interface_helper::UpdateTaskInfo& task, bool success, const Json::Value& answer);
  void DeliverCallback(const update_interface_helper::UpdateTaskInfo& task, bool success, const Json::Value& answer);
  void Event(const update_interface_helper::UpdateTaskInfo& task, const char16_t* event);

  UpdateNetwork* network_;
  CopyDataSender copy_data_;
  PackageStarter starter_;
  std::map<std::u16string, vq::platform::NamedLock> locks_;
  std::map<unsigned int, update_interface_helper::UpdateTaskInfo> tasks_;
};

// Takes the answer's fields into the task ("verMd5", "verSha256",
// "pkgSignature", "downloadUrl", "pdownUrl", "extParam", "version",
// "versionDesc", "isForce", "isSilent"); a missing or unusable value leaves
// the field as it was.
void TakeUpdateAnswer(const Json::Value& answer, update_interface_helper::UpdateTaskInfo* task);
