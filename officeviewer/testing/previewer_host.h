// What a previewer does with the plug-in, for the tests and tools/glance_stub:
// loading libOfficeViewer.so from the program folder, document streams over
// bytes in memory, and the previewer's window, which records the plug-in's
// notifications while the calling thread pumps its messages.
//
// Everything runs on the thread that uses the windows (the user-interface
// thread of the plug-in's view objects), except the streams, which the
// plug-in reads on its worker threads.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "officeviewer/view_plugin.h"
#include "platform/module/module.h"
#include "platform/window/win_types.h"

namespace vq::office::testing {

class LoadedPlugin {
 public:
  // The plug-in from the program folder with both exports; nothing (with a
  // reason) when it cannot be loaded.
  static std::optional<LoadedPlugin> load(std::string* error);

  // A new view object (one reference), or null.
  IViewPlugin* create() const;
  HRESULT can_unload_now() const { return can_unload_(); }
  // Pumps the calling thread's messages until DllCanUnloadNow says S_OK.
  bool wait_until_unloadable(std::chrono::milliseconds limit) const;

 private:
  LoadedPlugin() = default;
  std::shared_ptr<platform::Module> module_;
  DllGetViewPluginFn get_plugin_ = nullptr;
  DllCanUnloadNowFn can_unload_ = nullptr;
};

// A document stream over bytes in memory. Reads can be made to fail, and the
// size it reports can differ from what it holds. Counts its references.
class MemoryStream {
 public:
  explicit MemoryStream(std::string bytes);
  IViewStream* stream() { return &face_.face; }
  uint32_t references() const { return references_.load(); }
  // A size of its own to report instead of the bytes' length.
  void claim_size(uint64_t size) { claimed_size_ = size; }
  // Reads fail from the n-th on (0: the first).
  void fail_reads_from(int n) { failing_read_ = n; }

 private:
  static HRESULT QueryInterface(IViewStream* self, const Guid* iid, void** out);
  static uint32_t AddRef(IViewStream* self);
  static uint32_t Release(IViewStream* self);
  static HRESULT Read(IViewStream* self, void* buffer, uint32_t count, uint32_t* done);
  static HRESULT Seek(IViewStream* self, int64_t move, uint32_t origin, uint64_t* position);
  static HRESULT Size(IViewStream* self, uint64_t* size);
  static MemoryStream& of(IViewStream* self);

  struct Face {
    IViewStream face;
    MemoryStream* self;
  };
  Face face_;
  std::atomic<uint32_t> references_{1};
  std::mutex mu_;
  std::string bytes_;
  uint64_t position_ = 0;
  int reads_ = 0;
  std::optional<uint64_t> claimed_size_;
  std::optional<int> failing_read_;
};

struct Notification {
  uint64_t token = 0;  // wparam
  int64_t result = 0;  // lparam
};

// A top-level window of the previewer that records every `message` it gets.
class PreviewerWindow {
 public:
  PreviewerWindow(const win::Rect& rect, uint32_t message);
  ~PreviewerWindow();
  PreviewerWindow(const PreviewerWindow&) = delete;
  PreviewerWindow& operator=(const PreviewerWindow&) = delete;

  win::Hwnd hwnd() const { return hwnd_; }
  ViewWindow view_window() const { return hwnd_.value; }
  const std::vector<Notification>& notifications() const { return notifications_; }
  // Pumps messages until `count` notifications arrived; false when the time
  // ran out first.
  bool wait_for_notifications(size_t count, std::chrono::milliseconds limit);

 private:
  static win::LResult procedure(win::Hwnd hwnd, uint32_t message, win::WParam wparam, win::LParam lparam);
  win::Hwnd hwnd_;
  uint32_t message_;
  std::vector<Notification> notifications_;
};

// Runs the calling thread's messages until `done` answers true (checked after
// each message and at least every 20 ms); false when `limit` passed first.
bool pump_messages_until(const std::function<bool()>& done, std::chrono::milliseconds limit);

}  // namespace vq::office::testing
