// The preview job a preview window hands to its worker thread. Window and
// worker each hold a shared_ptr to it, so neither ever touches a job the
// other freed; every field is guarded by `lock`.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "officeviewer/converter.h"
#include "officeviewer/page_canvas.h"
#include "officeviewer/stream_copy.h"
#include "platform/window/message_ids.h"
#include "platform/window/win_types.h"

namespace vq::office {

// Posted by the worker to the preview window when the preview is ready to be
// seen: the window shows itself.
inline constexpr uint32_t kShowPreviewMessage = win::WM_APP + 0x100;
// Posted by the window to the worker thread (wparam: the token's low 32 bits)
// when the view scrolled: the pages coming into view are rendered.
inline constexpr uint32_t kRenderPagesMessage = win::WM_APP + 0x101;

struct PreviewJob {
  std::mutex lock;
  std::condition_variable event;  // with `signalled`: an auto-reset event
  bool signalled = false;
  bool quit = false;  // the worker leaves when it wakes and finds it set

  uint64_t token = 0;
  uint32_t message = 0;
  win::Hwnd target;     // the preview window; cleared when it is destroyed
  win::Hwnd previewer;  // its parent as last known, for the final notification
  std::u16string path;
  std::u16string extension;
  StreamRef stream;

  uint32_t worker_thread = 0;              // the worker's thread id once it runs
  bool running = false;                    // the preview is on screen and its loop runs
  std::shared_ptr<Conversion> conversion;  // while the converter runs

  // What the window shows (its own lock).
  const std::shared_ptr<PageCanvas> canvas = std::make_shared<PageCanvas>();
};

// The token as the window's control messages and the notifications carry it.
inline uint32_t token_word(uint64_t token) { return static_cast<uint32_t>(token); }

}  // namespace vq::office
