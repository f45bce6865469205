// The view's side of its browser window: the window's messages while the
// view watches it, key registrations matched against the window's key
// messages, and dropped files.
#include <cmath>
#include <string>

#include "pagehost/render_view.h"

using namespace pagehost::ipc;

namespace {

constexpr uint64_t kKeyCodeMask = 0xFFFF;
constexpr uint64_t kNeedsShift = 1u << 16;
constexpr uint64_t kNeedsControl = 1u << 17;
constexpr uint64_t kNeedsAlt = 1u << 18;
constexpr uint32_t kFilterKeyDown = 0;
constexpr uint32_t kFilterKeyUp = 1;

}  // namespace

void CRenderView::StopWatchingWindow() {
  if (EngineWindow* window = std::exchange(watched_window_, nullptr))
    window->SetMessageHandler(nullptr);
}

bool CRenderView::OnWindowMessage(uint32_t message, uint64_t wparam, int64_t lparam) {
  // The options stay alive while a message is handled, whatever it causes.
  const std::shared_ptr<const CChromeContext> options = options_;
  switch (message) {
    case kWindowDpiChanged:
      if (parent_window_ == 0)
        SendEvent<IPC_ViewHost_OnDpiChanged>(static_cast<uint32_t>(wparam & 0xFFFF));
      return false;
    case kWindowPositionChanging: {
      if (!options)
        return false;
      auto* position = reinterpret_cast<WindowPositionRecord*>(lparam);  // NOLINT(performance-no-int-to-ptr)
      if (position && (position->flags & kPositionStateChanged) == 0) {
        if (options->skip_point_update)
          position->flags |= kPositionNoMove;
        if (options->skip_size_update)
          position->flags |= kPositionNoSize;
      }
      return options->skip_position_changing;
    }
    case kWindowSetFocus:
    case kWindowKillFocus: focused_ = message == kWindowSetFocus; return false;
    case kWindowSysCommand:
      if ((wparam & 0xFFF0) != kSysCommandClose || !options || !options->notify_close_command)
        return false;
      SendEvent<IPC_ViewHost_OnAppWindowClose>(uint32_t{kWindowSysCommand});
      return true;  // the window stays open
    case kWindowDisplayChange:
      SendEvent<IPC_ViewHost_OnDisplayChange>(wparam, static_cast<uint16_t>(lparam & 0xFFFF),
                                              static_cast<uint16_t>((lparam >> 16) & 0xFFFF));
      return false;
    default: return false;
  }
}

bool CRenderView::OnKeyMessage(uint32_t message, uint64_t key, int64_t lparam) {
  const bool down = message == kKeyDown || message == kSysKeyDown;
  const bool shift = (lparam & kKeyShiftDown) != 0;
  const bool control = (lparam & kKeyControlDown) != 0;
  const bool alt = (lparam & kKeyAltDown) != 0;
  for (const uint64_t registration : key_registrations_) {
    const auto filter = static_cast<uint32_t>(registration >> 32);
    if ((registration & kKeyCodeMask) != (key & kKeyCodeMask) || (filter == kFilterKeyDown && !down) ||
        (filter == kFilterKeyUp && down))
      continue;
    if (((registration & kNeedsShift) != 0) != shift || ((registration & kNeedsControl) != 0) != control ||
        ((registration & kNeedsAlt) != 0) != alt)
      continue;
    SendEvent<IPC_ViewHost_OnKeyBoard>(static_cast<uint32_t>(registration));
    return true;
  }
  return false;
}

void CRenderView::OnDropFiles(const DroppedFilesRecord& record) {
  if (!sink_)
    return;
  const double scale = std::fabs(record.scale) < .001 ? 1.0 : record.scale;
  std::u16string names;
  for (uint32_t i = 0; record.names && i < record.count; ++i) {
    if (record.names[i])
      names += record.names[i];
    names += u'|';
  }
  names += u'|';
  SendEvent<IPC_ViewHost_OnDropFiles>(static_cast<uint32_t>(static_cast<int32_t>(record.x / scale)),
                                      static_cast<uint32_t>(static_cast<int32_t>(record.y / scale)), names);
}

int64_t DeliverKeyMessage(CRenderView* view, uint32_t message, uint64_t key, int64_t lparam) {
  return view && view->OnKeyMessage(message, key, lparam) ? 1 : 0;
}

int64_t DeliverDroppedFiles(CRenderView* view, uint64_t record) {
  if (view && record)
    view->OnDropFiles(*reinterpret_cast<const DroppedFilesRecord*>(record));  // NOLINT(performance-no-int-to-ptr)
  return 0;
}
