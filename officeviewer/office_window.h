// OfficeWindow: the child window one document preview is shown in, and the
// worker thread that makes the preview (preview_worker.h).
//
// IViewPlugin::Show makes one per shown document on the previewer's
// user-interface thread, which then owns the window: its messages are handled
// there. The window starts hidden; the worker shows it when the preview is
// ready. Destroying the window ends the preview (a conversion still running
// is ended at once); after the window's last message the object deletes
// itself, which tells the worker to leave. The job both share outlives
// whichever of them goes first.
//
// The user scrolls the pages with the wheel and the keys (arrows, page keys,
// space, Home, End) once a click gave the window the focus.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "officeviewer/preview_job.h"
#include "officeviewer/stream_copy.h"
#include "platform/window/win_types.h"

namespace vq::office {

inline constexpr char16_t kOfficeWindowClass[] = u"OfficeWindow";

class OfficeWindow {
 public:
  // A window object with its worker thread running; null when memory or a
  // thread cannot be had.
  static std::unique_ptr<OfficeWindow> Make();
  ~OfficeWindow();
  OfficeWindow(const OfficeWindow&) = delete;
  OfficeWindow& operator=(const OfficeWindow&) = delete;

  // Creates the hidden window in `parent` at `rect` and hands the document to
  // the worker. Null without a parent, an extension, or a path or a stream,
  // or when the window cannot be made; the caller then still owns the object.
  // With a window, the object owns itself from here on.
  win::Hwnd Create(win::Hwnd parent, const win::Rect& rect, const std::u16string& path, const StreamRef& stream,
                   const std::u16string& extension, uint64_t token, uint32_t message);

 private:
  OfficeWindow() = default;
  static win::LResult procedure(win::Hwnd hwnd, uint32_t message, win::WParam wparam, win::LParam lparam);
  win::LResult handle(uint32_t message, win::WParam wparam, win::LParam lparam);
  void on_destroy();
  void on_size();
  void on_paint();
  void on_key(uint32_t key);
  void scroll(int64_t dy);
  void scroll_to_edge(bool bottom);
  // Asks the running worker to render; WM_SIZE or kRenderPagesMessage.
  void post_to_running_worker(uint32_t message);

  win::Hwnd hwnd_;
  bool owns_itself_ = false;
  std::u16string path_;
  std::u16string extension_;
  uint64_t token_ = 0;
  uint32_t message_ = 0;
  StreamRef stream_;
  std::shared_ptr<PreviewJob> job_;
  std::vector<uint32_t> frame_;
};

}  // namespace vq::office
