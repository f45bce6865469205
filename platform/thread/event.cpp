#include "platform/thread/event.h"

#include <map>
#include <string>

namespace vq::platform {

void ManualResetEvent::set() {
  std::lock_guard lock(mutex_);
  set_ = true;
  changed_.notify_all();
}

void ManualResetEvent::reset() {
  std::lock_guard lock(mutex_);
  set_ = false;
}

bool ManualResetEvent::is_set() const {
  std::lock_guard lock(mutex_);
  return set_;
}

void ManualResetEvent::wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return set_; });
}

bool ManualResetEvent::wait_for(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return set_; });
}

std::shared_ptr<ManualResetEvent> open_named_event(std::string_view name) {
  static std::mutex registry_mutex;
  static std::map<std::string, std::weak_ptr<ManualResetEvent>, std::less<>> registry;
  std::lock_guard lock(registry_mutex);
  auto it = registry.find(name);
  if (it != registry.end()) {
    if (auto live = it->second.lock())
      return live;
  }
  auto event = std::make_shared<ManualResetEvent>();
  registry.insert_or_assign(std::string(name), event);
  // Forget names whose events are gone so the map stays small.
  for (auto entry = registry.begin(); entry != registry.end();)
    entry = entry->second.expired() ? registry.erase(entry) : std::next(entry);
  return event;
}

}  // namespace vq::platform
