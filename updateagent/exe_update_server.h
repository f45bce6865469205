// The server of executable-package update tasks: at most one task per task
// name among the user's processes (the named lock the cabinet server takes
// too), the table of running tasks, the update service's answer delivered
// the way the task asks for it (WM_COPYDATA to the caller's window, the
// result callable, or the download and start of the package), and the
// task's events ("download_success", "success", "continue_error",
// "terminate_error") to its event callable. A task downloads its package
// once, to a file of its own that it moves to the package's place only
// while it runs.
//
// A task that names a theme or a skin package gets an update window
// (update_ui_wnd.h): the answer and failures are shown there and the user
// starts the download; the window's progress follows the download. The
// first such task starts the UI framework with the agent's skin (the skin
// package of CheckUpdateWithAgentUI when it exists, else resource "UI" 102
// of the library) and, when this copy of the windowing layer has no
// display yet, a display of its own on the agent thread. A second check of
// a running task's name brings its window forward (and makes it visible
// when the check is not silent).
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
#include <memory>

#include "platform/ipc/named_lock.h"
#include "platform/window/backend.h"
#include "updateagent/caller_delivery.h"
#include "updateagent/update_network.h"
#include "updateagent/update_ui_wnd.h"

// Starts a checked package with its parameters; false when it did not start.
using PackageStarter = std::function<bool(const std::u16string& path, const std::u16string& parameters)>;

class OrvUpdateUIWnd;

class ExeUpdateServer final : public UpdateTaskReceiver {
 public:
  ExeUpdateServer(UpdateNetwork* network, CopyDataSender copy_data, PackageStarter starter,
                  UpdateWindowEnvironment window_environment = ProcessUpdateWindowEnvironment());
  // Closes the windows that are left and ends the UI framework when this
  // server started it.
  ~ExeUpdateServer();
  ExeUpdateServer(const ExeUpdateServer&) = delete;
  ExeUpdateServer& operator=(const ExeUpdateServer&) = delete;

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
  void OnDownloadProgress(unsigned int task_id, bool file_download, int percent) override;

  // True when the package was started from a valid file already there, or
  // its download began.
  bool StartDownload(update_interface_helper::UpdateTaskInfo task);
  // The package file is the one the answer describes (each failure is
  // logged; a file that fails is deleted).
  bool checkFileValidity(const update_interface_helper::UpdateTaskInfo& task);
  void InstallPackage(const update_interface_helper::UpdateTaskInfo& task);
  void RemoveTask(const update_interface_helper::UpdateTaskInfo& task);
  // The task's window is gone.
  void ForgetWindow(const update_interface_helper::UpdateTaskInfo& task);
  // The window's page results; false when the task has no live window.
  bool ShowAnswerInWindow(const update_interface_helper::UpdateTaskInfo& task);
  bool ShowUpdateFailedInWindow(const update_interface_helper::UpdateTaskInfo& task);
  // The task's live window, or null.
  OrvUpdateUIWnd* WindowOf(unsigned int task_id) const;

  // Tests: a task as the table holds it, or null.
  const update_interface_helper::UpdateTaskInfo* TaskForTesting(unsigned int task_id) const;
  void AddTaskForTesting(update_interface_helper::UpdateTaskInfo task);

 private:
  bool checkUpdate(update_interface_helper::UpdateTaskInfo& task);
  void DeliverCopyData(const update_interface_helper::UpdateTaskInfo& task, bool success, const Json::Value& answer);
  void DeliverCallback(const update_interface_helper::UpdateTaskInfo& task, bool success, const Json::Value& answer);
  void Event(const update_interface_helper::UpdateTaskInfo& task, const char16_t* event);
  bool InitUiResources();
  bool CreateTaskWindow(const update_interface_helper::UpdateTaskInfo& task);
  // Where the task's download goes: beside the package, under a name of the
  // task's own.
  static std::u16string DownloadFileOf(const update_interface_helper::UpdateTaskInfo& task);
  // The download of `task_id` has ended: true when it succeeded for a task
  // that still runs and its file is now at the task's package path (given
  // back); a file nobody takes is deleted. False for an id this server
  // never downloaded for.
  bool TakeDownloadedFile(unsigned int task_id, bool success, std::u16string* package_path);
  void CloseWindowOfName(const std::u16string& name);

  UpdateNetwork* network_;
  CopyDataSender copy_data_;
  PackageStarter starter_;
  UpdateWindowEnvironment window_environment_;
  std::map<uint64_t, unsigned int> window_tasks_;         // window handle -> task id
  std::map<std::u16string, vq::win::Hwnd> name_windows_;  // task name -> window
  std::map<std::u16string, vq::platform::NamedLock> locks_;
  std::map<unsigned int, OrvUpdateUIWnd*> task_windows_;  // task id -> window object
  std::map<unsigned int, update_interface_helper::UpdateTaskInfo> tasks_;
  // Downloads under way: task id -> the file it is written to. A download
  // outlives its task when the task ends first.
  std::map<unsigned int, std::u16string> downloads_;
  bool ui_started_ = false;
  std::unique_ptr<vq::win::Backend> display_;  // the agent's own, when the layer had none
};

// Whether the task gets an update window.
bool HasUpdateWindow(const update_interface_helper::UpdateTaskInfo& task);

// Takes the answer's fields into the task ("verMd5", "verSha256",
// "pkgSignature", "downloadUrl", "pdownUrl", "extParam", "version",
// "versionDesc", "isForce", "isSilent"); a missing or unusable value leaves
// the field as it was.
void TakeUpdateAnswer(const Json::Value& answer, update_interface_helper::UpdateTaskInfo* task);
