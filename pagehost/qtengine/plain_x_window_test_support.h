// Tests only: a plain X window made with Xlib, standing for a client's
// window that a browser view is embedded into, and what the screen shows of
// it. Kept apart so that Xlib's macros never meet the tests' headers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/headless_compositor.h"

namespace pagehost::testing {

class PlainXWindow {
 public:
  // A mapped top-level window of that size on `display`.
  PlainXWindow(const std::string& display, int width, int height);
  ~PlainXWindow();
  PlainXWindow(const PlainXWindow&) = delete;
  PlainXWindow& operator=(const PlainXWindow&) = delete;

  bool valid() const { return window_ != 0; }
  uint64_t id() const { return window_; }
  // The window's area as the screen shows it now, its children included;
  // opaque pixels 0xFFRRGGBB.
  vq::win::Image Capture() const;
  // The window's size now.
  bool Size(int* width, int* height) const;
  // Asks `target` to close as a window manager would (WM_DELETE_WINDOW).
  void SendDeleteWindow(uint64_t target) const;
  // Whether `target` is mapped and all its ancestors are.
  bool IsShown(uint64_t target) const;
  // How many top-level windows carry the title `title`.
  int CountTopLevelTitled(const std::string& title) const;

 private:
  void* display_ = nullptr;
  uint64_t window_ = 0;
  int width_ = 0;
  int height_ = 0;
};

// Presses the `held` keys, then `key` down and up, then lets the held keys
// go, through XTest on `display` (virtual keys); false when XTest is missing.
bool PressChord(const std::string& display, const std::vector<uint32_t>& held, uint32_t key);

// Drops local files on the top-level window `target` at the root
// coordinates `x`, `y`, as a file manager does (XDND version 5, the
// "text/uri-list" of the paths); true once the target said it finished.
bool DropFiles(const std::string& display, uint64_t target, int x, int y, const std::vector<std::string>& paths);

}  // namespace pagehost::testing
