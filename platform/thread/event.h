// Manual-reset events, in place of the kernel's event objects.
//
// ManualResetEvent: once set it stays set, releasing every current and later
// waiter, until reset. Any thread may call any member; the object must
// outlive its waiters. Nothing fails or throws apart from the standard
// library's system errors.
//
// Named events: open_named_event(name) gives every caller in this process the
// same event while at least one holder keeps it; when the last holder drops
// it, the name is free again and the next open creates a fresh, unset event.
// That is how a waiter and a signaller that share only a name meet (the
// deep-scan question: the scan thread opens and waits, the window opens, sets
// and drops). Events are process-local; nothing crosses processes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string_view>

namespace vq::platform {

class ManualResetEvent {
 public:
  explicit ManualResetEvent(bool initially_set = false) : set_(initially_set) {}
  ManualResetEvent(const ManualResetEvent&) = delete;
  ManualResetEvent& operator=(const ManualResetEvent&) = delete;

  void set();
  void reset();
  bool is_set() const;
  void wait();
  // True when the event was set within the time-out.
  [[nodiscard]] bool wait_for(std::chrono::milliseconds timeout);

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool set_;
};

// Opens the live event of that name or creates an unset one.
std::shared_ptr<ManualResetEvent> open_named_event(std::string_view name);

}  // namespace vq::platform
