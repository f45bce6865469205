#include "updateagent/exe_update_server.h"

#include "mainapp/foundation/log_writer.h"

using update_interface_helper::UpdateTaskInfo;

bool ExeUpdateServer::checkUpdate(UpdateTaskInfo& task) {
  VQ_LOG(kLogError, u"[检查更新服务]可执行文件更新暂不可用: %s", update_interface_helper::GetTaskName(task).c_str());
  return false;
}

bool ExeUpdateServer::CheckUpdateWithAgent(UpdateTaskInfo task) { return checkUpdate(task); }

unsigned int ExeUpdateServer::CheckUpdateWithCallback(UpdateTaskInfo task) {
  return checkUpdate(task) ? task.task_id : 0;
}

bool ExeUpdateServer::CheckUpdateNoUI(UpdateTaskInfo task) { return checkUpdate(task); }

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
