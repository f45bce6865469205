#include "updateagent/update_task_info.h"

#include <atomic>
#include <utility>

namespace update_interface_helper {

UpdateTaskInfo::UpdateTaskInfo(UpdateTaskInfo&& other) noexcept : UpdateTaskInfo() { *this = std::move(other); }

UpdateTaskInfo& UpdateTaskInfo::operator=(UpdateTaskInfo&& other) noexcept {
  if (this == &other)
    return *this;
  UpdateCallback event = std::exchange(other.event_callback, nullptr);
  UpdateCallback result = std::exchange(other.result_callback, nullptr);
  std::vector<std::u16string> lines = std::exchange(other.version_desc, {});
  *this = static_cast<const UpdateTaskInfo&>(other);
  event_callback = std::move(event);
  result_callback = std::move(result);
  version_desc = std::move(lines);
  return *this;
}

std::u16string GetTaskName(const UpdateTaskInfo& task) {
  return task.plug_app_name.empty() ? task.app_name : task.plug_app_name;
}

unsigned int NextTaskId() {
  static std::atomic<unsigned int> next{1000};
  return next.fetch_add(1);
}

}  // namespace update_interface_helper
