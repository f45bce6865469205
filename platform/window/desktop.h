// Installing a backend, and the z-ordered view of the desktop a backend
// composites from.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/window/backend.h"
#include "platform/window/region.h"
#include "platform/window/win_types.h"

namespace vq::win {

// Installs `backend` (not owned) for the whole process; the calling thread
// polls its event descriptors. Without a backend the layer still runs
// (message-only windows, queues, timers) on one 1024x768 monitor at 96 dpi,
// and frames go nowhere.
void install_backend(Backend* backend);
// Removes the backend and resets the desktop: windows of the calling thread
// are destroyed with their messages, windows of other threads are dropped
// silently, classes, timers, queued messages, idle hooks, focus, capture and
// key state are forgotten. Handles given out before stay stale for good.
void uninstall_backend();
// Whether a backend is installed (a library with a layer of its own opens
// one when its host's is not its own).
bool backend_installed();

// One window as the screen shows it, for compositing.
struct WindowView {
  Hwnd hwnd;
  Rect screen_rect;
  Rect clip;                     // screen area its ancestors leave visible
  std::optional<Region> region;  // screen coordinates
  bool layered = false;
};

// Every shown window, bottom first; a child follows its parent.
std::vector<WindowView> desktop_snapshot();

}  // namespace vq::win
