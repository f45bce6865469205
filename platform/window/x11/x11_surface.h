// The pixels of one X window, kept on the client side so exposures are
// answered without the window's code, and pushed to the server with MIT-SHM
// where it allows that, XPutImage otherwise.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <vector>

#include "platform/window/win_types.h"
#include "platform/window/x11/x11_connection.h"

namespace vq::win::x11 {

// How premultiplied BGRA frame pixels become window pixels.
enum class PixelMode {
  opaque,         // alpha ignored, as an opaque window shows it
  premultiplied,  // an ARGB window: kept premultiplied, scaled by the constant alpha
  straight,       // a layered window without a compositor: colours without alpha
};

class Surface {
 public:
  Surface(Connection& connection, Visual* visual, int depth);
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  bool uses_shm() const { return shm_.shmaddr != nullptr; }

  // Keeps the top-left content; new area gets `fill` (a frame pixel).
  void resize(int32_t width, int32_t height, uint32_t fill);
  // Converts `area` (already inside both) of the frame into the image.
  void write(const FrameView& frame, const Rect& area, PixelMode mode, uint8_t constant_alpha);
  // Sends `area` of the image to the same place of `drawable`.
  void push(Drawable drawable, GC gc, const Rect& area);

 private:
  void allocate(int32_t width, int32_t height);
  void release();
  bool allocate_shm(int32_t width, int32_t height);
  uint32_t to_pixel(uint32_t bgra, PixelMode mode, uint8_t constant_alpha) const;
  bool fast_format() const;

  Connection& connection_;
  Visual* visual_;
  int depth_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  XImage* image_ = nullptr;
  XShmSegmentInfo shm_{};
  std::vector<char> heap_;  // the image's data without shared memory
};

// A frame pixel, as premultiplied 0xAARRGGBB.
uint32_t frame_pixel(const FrameView& frame, int32_t x, int32_t y);

// Rectangles covering the pixels whose alpha is at least `threshold`, rows
// of equal runs merged; for shaping a layered window.
std::vector<XRectangle> alpha_rectangles(const FrameView& frame, uint8_t threshold);

}  // namespace vq::win::x11
