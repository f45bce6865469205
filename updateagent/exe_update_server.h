// The server of executable-package update tasks, as far as this build has
// it: the task table and the cancel operations of the callback mode. The
// flow that starts tasks (checks, delivery of the answer, download,
// verification and start of the package) is not built yet, so checkUpdate
// answers false: the check exports return false and 0 and start nothing.
//
// Thread: the agent's thread; no locks.
#pragma once

#include <map>

#include "updateagent/update_network.h"

class ExeUpdateServer final : public UpdateTaskReceiver {
 public:
  explicit ExeUpdateServer(UpdateNetwork* network) : network_(network) {}

  bool CheckUpdateWithAgent(update_interface_helper::UpdateTaskInfo task);
  // The new task's id, 0 when it did not start.
  unsigned int CheckUpdateWithCallback(update_interface_helper::UpdateTaskInfo task);
  bool CheckUpdateNoUI(update_interface_helper::UpdateTaskInfo task);

  // state = 2 on every task; true.
  bool CancelAllCallbackTasks();
  // state = 2 on the task; false for an unknown id.
  bool CancelCallbackTask(unsigned int task_id);

  void OnUpdateInfo(unsigned int, bool, int, const Json::Value&) override {}
  void OnDownloadComplete(unsigned int, bool, const std::u16string&) override {}
  void OnDownloadProgress(unsigned int, bool, int) override {}

  // Tests: a task as the table holds it, or null.
  const update_interface_helper::UpdateTaskInfo* TaskForTesting(unsigned int task_id) const;
  void AddTaskForTesting(update_interface_helper::UpdateTaskInfo task);

 private:
  bool checkUpdate(update_interface_helper::UpdateTaskInfo& task);

  [[maybe_unused]] UpdateNetwork* network_;
  std::map<unsigned int, update_interface_helper::UpdateTaskInfo> tasks_;
};
