// The agent's cabinet update tasks: ask the update service for a newer build
// of a component, download it as a cabinet, check the publisher's signature
// and the MD5 the answer gave, unpack it into a folder named after the new
// version, and record version and folder in the settings. The caller hears
// of each stage through messages posted to its window (cab_msg_window.h):
//   1 check     200 an update to download / 400 none or failed
//   2 download  0-100 (thinned), 200 / 400
//   3 package   200 passed / 400 refused
//   4 unpack    0-100 (thinned), 200 unpacked and recorded / 400
// A valid package already on disk skips stages 2 and 3. Any 400 ends the
// task.
//
// Callers that ask for the same component share one task, from this process
// or another of the user's: a task holds the named lock of its name (the
// executable flow takes the same names), and a later caller joins it
// instead (cab_task_wire.h) and gets its stages from then on.
//
// Threads: every operation runs on the agent's thread, which also owns the
// task windows and receives the network module's calls. Each unpack runs on
// a thread of its own that touches only the table of running unpacks (under
// its lock) and posts to its task's window. Destruction cancels every
// running unpack, waits for the workers, and closes the tasks.
//
// Mends kept here: an unpack that skips any file (a name outside the
// destination, a file that cannot be made) fails and records nothing.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/ipc/named_lock.h"
#include "platform/thread/task_group.h"
#include "updateagent/cab_msg_window.h"
#include "updateagent/cab_task_joiner.h"
#include "updateagent/update_network.h"

class CabUpdateServer final : public UpdateTaskReceiver {
 public:
  // Answers of CheckCabUpdate besides a new task id.
  static constexpr unsigned int kNotStarted = 0;
  static constexpr unsigned int kAlreadyRunning = 1;

  CabUpdateServer(UpdateNetwork* network, CallerPoster poster);
  ~CabUpdateServer();
  CabUpdateServer(const CabUpdateServer&) = delete;
  CabUpdateServer& operator=(const CabUpdateServer&) = delete;

  // The new task's id; kAlreadyRunning when a task of that name runs (the
  // caller joined it when it could); kNotStarted for an empty name, a task
  // window that cannot be made, or a request that cannot be queued.
  unsigned int CheckCabUpdate(update_interface_helper::UpdateTaskInfo task);

  void OnUpdateInfo(unsigned int task_id, bool success, int failure_kind, const Json::Value& answer) override;
  void OnDownloadComplete(unsigned int task_id, bool success, const std::u16string& path) override;
  void OnDownloadProgress(unsigned int task_id, bool file_download, int percent) override;

  // The package exists, is signed by a listed publisher and has the MD5 of
  // the answer (each failure is logged; the file stays).
  bool checkFileValidity(const update_interface_helper::UpdateTaskInfo& task);
  void RemoveTask(const update_interface_helper::UpdateTaskInfo& task);
  void EndTask(unsigned int task_id);
  // A task window is being destroyed (it deletes itself).
  void ForgetWindow(OrvCabMsgWnd* window) { closing_.erase(window); }

  // Tests: receivers of a running task's window (0 without one), and
  // whether a task is in the table.
  size_t ReceiverCountForTesting(const std::u16string& task_name) const;
  bool HasTaskForTesting(unsigned int task_id) const { return tasks_.count(task_id) != 0; }

 private:
  void StartUnpack(const update_interface_helper::UpdateTaskInfo& task);
  bool UnpackTask(const update_interface_helper::UpdateTaskInfo& task, vq::win::Hwnd window);
  bool JoinRunningTask(const update_interface_helper::UpdateTaskInfo& task, const std::u16string& name);
  OrvCabMsgWnd* WindowOf(unsigned int task_id);

  UpdateNetwork* network_;
  CallerPoster poster_;
  std::map<unsigned int, update_interface_helper::UpdateTaskInfo> tasks_;
  std::map<std::u16string, OrvCabMsgWnd*> windows_;
  std::set<OrvCabMsgWnd*> closing_;  // closed, not yet destroyed
  std::map<std::u16string, vq::platform::NamedLock> locks_;
  CabTaskJoiner joiner_;

  std::mutex running_mu_;                // guards what the workers share
  std::map<int, unsigned int> running_;  // cancel id -> task id
  bool stopping_ = false;
  vq::platform::TaskGroup workers_;  // the unpacks
};

// Writes a string value; false for a root other than 2 (the current user)
// or 3 (the local machine) — the other roots have no settings store — an
// empty subkey, or a failed write.
bool SetRegistryString(std::u16string_view subkey, std::u16string_view value_name, std::u16string_view text, int root);

// The browser engine's cabinet folder: the parent of the folder recorded
// under "Software\BrzGreenCore\x64" (or "x86") value "path" when that
// exists, else "brzgreencore/x64" (or "x86") in the user's data folder.
std::u16string GetBrzGreenCoreInstallPath(bool x64);
