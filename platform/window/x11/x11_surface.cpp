#include "platform/window/x11/x11_surface.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

namespace vq::win::x11 {
namespace {

uint32_t scale(uint32_t channel, uint32_t factor) { return (channel * factor + 127) / 255; }

// A channel of 8 bits placed in a mask of the visual.
unsigned long place(uint32_t channel, unsigned long mask) {
  if (mask == 0)
    return 0;
  int shift = 0;
  while (!((mask >> shift) & 1))
    ++shift;
  int bits = 0;
  while ((mask >> (shift + bits)) & 1)
    ++bits;
  const unsigned long value = bits >= 8 ? channel << (bits - 8) : channel >> (8 - bits);
  return (value << shift) & mask;
}

}  // namespace

uint32_t frame_pixel(const FrameView& frame, int32_t x, int32_t y) {
  uint32_t v = 0;
  std::memcpy(&v, frame.data + static_cast<ptrdiff_t>(y) * frame.stride + static_cast<ptrdiff_t>(x) * 4, 4);
  return v;
}

std::vector<XRectangle> alpha_rectangles(const FrameView& frame, uint8_t threshold) {
  std::vector<XRectangle> out;
  std::vector<std::pair<int32_t, int32_t>> previous;  // runs of the row above
  size_t previous_first = 0;                          // their rectangles in `out`
  for (int32_t y = 0; y < frame.height; ++y) {
    std::vector<std::pair<int32_t, int32_t>> runs;
    for (int32_t x = 0; x < frame.width;) {
      while (x < frame.width && (frame_pixel(frame, x, y) >> 24) < threshold)
        ++x;
      const int32_t start = x;
      while (x < frame.width && (frame_pixel(frame, x, y) >> 24) >= threshold)
        ++x;
      if (x > start)
        runs.emplace_back(start, x);
    }
    if (!runs.empty() && runs == previous) {
      for (size_t i = 0; i < runs.size(); ++i)
        out[previous_first + i].height++;
      continue;
    }
    previous_first = out.size();
    for (const auto& [from, to] : runs) {
      out.push_back(
          XRectangle{static_cast<short>(from), static_cast<short>(y), static_cast<unsigned short>(to - from), 1});
    }
    previous = std::move(runs);
  }
  return out;
}

Surface::Surface(Connection& connection, Visual* visual, int depth)
    : connection_(connection), visual_(visual), depth_(depth) {}

Surface::~Surface() { release(); }

void Surface::release() {
  if (image_ == nullptr)
    return;
  if (shm_.shmaddr != nullptr) {
    if (!connection_.lost())
      XShmDetach(connection_.display(), &shm_);
    shmdt(shm_.shmaddr);
    shm_ = XShmSegmentInfo{};
  }
  image_->data = nullptr;  // ours, not Xlib's to free
  XDestroyImage(image_);
  image_ = nullptr;
  heap_.clear();
}

bool Surface::allocate_shm(int32_t width, int32_t height) {
  Display* d = connection_.display();
  XShmSegmentInfo info{};
  XImage* image = XShmCreateImage(d, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr, &info,
                                  static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (image == nullptr)
    return false;
  info.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
  if (info.shmid < 0) {
    XDestroyImage(image);
    return false;
  }
  info.shmaddr = image->data = static_cast<char*>(shmat(info.shmid, nullptr, 0));
  info.readOnly = False;
  const bool attached =
      info.shmaddr != reinterpret_cast<char*>(-1) && connection_.succeeds([&] { XShmAttach(d, &info); });
  // Marked for removal at once: the segment goes away with the last user,
  // even when this process dies.
  shmctl(info.shmid, IPC_RMID, nullptr);
  if (!attached) {
    if (info.shmaddr != reinterpret_cast<char*>(-1))
      shmdt(info.shmaddr);
    image->data = nullptr;
    XDestroyImage(image);
    connection_.disable_shm();
    return false;
  }
  image_ = image;
  shm_ = info;
  image_->obdata = reinterpret_cast<char*>(&shm_);  // Xlib finds the segment there
  return true;
}

void Surface::allocate(int32_t width, int32_t height) {
  width_ = width;
  height_ = height;
  if (width <= 0 || height <= 0)
    return;
  if (connection_.has_shm() && allocate_shm(width, height))
    return;
  const int pad = 32;
  image_ = XCreateImage(connection_.display(), visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                        static_cast<unsigned>(width), static_cast<unsigned>(height), pad, 0);
  if (image_ == nullptr)
    return;
  // Our pixels are little-endian; Xlib swaps them for a server that is not.
  image_->byte_order = LSBFirst;
  heap_.assign(static_cast<size_t>(image_->bytes_per_line) * height, 0);
  image_->data = heap_.data();
}

bool Surface::fast_format() const {
  return image_->bits_per_pixel == 32 && image_->red_mask == 0xFF0000 && image_->green_mask == 0xFF00 &&
         image_->blue_mask == 0xFF && image_->byte_order == LSBFirst;
}

void Surface::resize(int32_t width, int32_t height, uint32_t fill) {
  if (image_ != nullptr && width == width_ && height == height_)
    return;
  const int32_t old_w = width_;
  const int32_t old_h = height_;
  std::vector<char> old;
  int old_stride = 0;
  if (image_ != nullptr) {
    old_stride = image_->bytes_per_line;
    old.assign(image_->data, image_->data + static_cast<size_t>(old_stride) * old_h);
  }
  release();
  allocate(width, height);
  if (image_ == nullptr)
    return;
  const uint32_t pixel = to_pixel(fill, PixelMode::opaque, 255);
  for (int32_t y = 0; y < height_; ++y) {
    for (int32_t x = 0; x < width_; ++x)
      XPutPixel(image_, x, y, pixel);
  }
  const size_t row = static_cast<size_t>(std::min(old_w, width_)) * static_cast<size_t>(image_->bits_per_pixel / 8);
  for (int32_t y = 0; y < std::min(old_h, height_) && !old.empty(); ++y) {
    std::memcpy(image_->data + static_cast<ptrdiff_t>(y) * image_->bytes_per_line,
                old.data() + static_cast<ptrdiff_t>(y) * old_stride, row);
  }
}

uint32_t Surface::to_pixel(uint32_t bgra, PixelMode mode, uint8_t constant_alpha) const {
  uint32_t a = bgra >> 24;
  uint32_t r = (bgra >> 16) & 0xFF;
  uint32_t g = (bgra >> 8) & 0xFF;
  uint32_t b = bgra & 0xFF;
  if (mode == PixelMode::premultiplied && constant_alpha != 255) {
    a = scale(a, constant_alpha);
    r = scale(r, constant_alpha);
    g = scale(g, constant_alpha);
    b = scale(b, constant_alpha);
  } else if (mode == PixelMode::straight && a != 0 && a != 255) {
    r = std::min(255u, r * 255 / a);
    g = std::min(255u, g * 255 / a);
    b = std::min(255u, b * 255 / a);
  }
  if (mode != PixelMode::premultiplied)
    a = 255;
  if (image_ != nullptr && fast_format())
    return a << 24 | r << 16 | g << 8 | b;
  unsigned long pixel = place(r, visual_->red_mask) | place(g, visual_->green_mask) | place(b, visual_->blue_mask);
  if (depth_ == 32)
    pixel |= a << 24;
  return static_cast<uint32_t>(pixel);
}

void Surface::write(const FrameView& frame, const Rect& area, PixelMode mode, uint8_t constant_alpha) {
  if (image_ == nullptr)
    return;
  const Rect r = intersect(intersect(area, Rect{0, 0, width_, height_}), Rect{0, 0, frame.width, frame.height});
  const bool fast = fast_format();
  // The common case, the frame's own pixel format: rows are copied whole
  // (a frame is written every time a window paints).
  const bool as_is = mode == PixelMode::premultiplied && constant_alpha == 255;
  if (fast && (as_is || mode == PixelMode::opaque)) {
    for (int32_t y = r.top; y < r.bottom; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(image_->data + static_cast<ptrdiff_t>(y) * image_->bytes_per_line);
      const uint8_t* from = frame.data + static_cast<ptrdiff_t>(y) * frame.stride + static_cast<ptrdiff_t>(r.left) * 4;
      std::memcpy(row + r.left, from, static_cast<size_t>(r.width()) * 4);
      if (!as_is) {
        for (int32_t x = r.left; x < r.right; ++x)
          row[x] |= 0xFF000000u;
      }
    }
    return;
  }
  for (int32_t y = r.top; y < r.bottom; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(image_->data + static_cast<ptrdiff_t>(y) * image_->bytes_per_line);
    for (int32_t x = r.left; x < r.right; ++x) {
      const uint32_t pixel = to_pixel(frame_pixel(frame, x, y), mode, constant_alpha);
      if (fast)
        row[x] = pixel;
      else
        XPutPixel(image_, x, y, pixel);
    }
  }
}

void Surface::push(Drawable drawable, GC gc, const Rect& area) {
  if (image_ == nullptr || connection_.lost())
    return;
  const Rect r = intersect(area, Rect{0, 0, width_, height_});
  if (r.empty())
    return;
  Display* d = connection_.display();
  if (shm_.shmaddr != nullptr) {
    XShmPutImage(d, drawable, gc, image_, r.left, r.top, r.left, r.top, static_cast<unsigned>(r.width()),
                 static_cast<unsigned>(r.height()), False);
    // The server reads the segment later; the next write must wait for it.
    XSync(d, False);
  } else {
    XPutImage(d, drawable, gc, image_, r.left, r.top, r.left, r.top, static_cast<unsigned>(r.width()),
              static_cast<unsigned>(r.height()));
  }
}

}  // namespace vq::win::x11
