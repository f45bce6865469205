#include "platform/window/remote_window_test_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/window/message_ids.h"
#include "platform/window/window_system.h"

namespace vq::win::testing {

std::vector<RemoteWindow> guess_remote_windows(int32_t pid) {
  std::vector<RemoteWindow> found;
  for (uint64_t generation = 1; generation <= 2; ++generation) {
    for (uint64_t slot = 1; slot <= kGuessedSlots; ++slot) {
      const RemoteWindow window{pid, generation << 32 | slot};
      if (remote_window_state(window))
        found.push_back(window);
    }
  }
  return found;
}

std::vector<RemoteWindow> own_windows() {
  std::vector<RemoteWindow> found;
  auto held = detail::lock();
  detail::for_each_window_locked([&found](const detail::WindowRecord& w) {
    found.push_back(RemoteWindow{::getpid(), w.handle.value});
  });
  return found;
}

std::vector<std::string> wild_posts_taken(const std::vector<RemoteWindow>& windows,
                                          std::initializer_list<std::span<const NamedMessage>> tables) {
  std::vector<std::string> taken;
  for (const RemoteWindow& window : windows) {
    for (const std::span<const NamedMessage> table : tables) {
      for (const NamedMessage& message : table) {
        if (!remote_post_message(window, message.number, static_cast<WParam>(kWildPointer),
                                 static_cast<LParam>(kWildPointer)))
          continue;
        char handle[24];
        std::snprintf(handle, sizeof handle, "%llx", static_cast<unsigned long long>(window.handle));
        taken.push_back(std::string(handle) + " " + message.name);
      }
    }
  }
  return taken;
}

std::u16string refusal_line(uint32_t message, const RemoteWindow& window, std::u16string_view window_class) {
  char text[160];
  if (message == WM_COPYDATA)
    std::snprintf(text, sizeof text, "Refused WM_COPYDATA from process %d to window 0x%llx (", ::getpid(),
                  static_cast<unsigned long long>(window.handle));
  else
    std::snprintf(text, sizeof text, "Refused message 0x%x from process %d to window 0x%llx (", message, ::getpid(),
                  static_cast<unsigned long long>(window.handle));
  return std::u16string(text, text + std::strlen(text)) + std::u16string(window_class) + u")";
}

}  // namespace vq::win::testing
