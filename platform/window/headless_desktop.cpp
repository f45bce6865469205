#include "platform/window/headless_desktop.h"

#include <algorithm>
#include <cstring>

#include "platform/window/desktop.h"
#include "platform/window/message_loop.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"

namespace vq::win {
namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;

// Keeps the top-left content of an image that changes size; new area gets
// `fill`.
void resize_image(Image* image, int32_t width, int32_t height, uint32_t fill) {
  if (image->width == width && image->height == height)
    return;
  Image resized{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, fill)};
  const int32_t w = std::min(width, image->width);
  for (int32_t y = 0; y < std::min(height, image->height); ++y) {
    std::copy_n(image->pixels.begin() + static_cast<ptrdiff_t>(y) * image->width, w,
                resized.pixels.begin() + static_cast<ptrdiff_t>(y) * width);
  }
  *image = std::move(resized);
}

uint32_t frame_pixel(const FrameView& frame, int32_t x, int32_t y) {
  uint32_t v = 0;
  std::memcpy(&v, frame.data + static_cast<ptrdiff_t>(y) * frame.stride + static_cast<ptrdiff_t>(x) * 4, 4);
  return v;
}

}  // namespace

HeadlessDesktop::HeadlessDesktop(HeadlessConfig config) : config_(std::move(config)) {
  if (config_.manual_clock) {
    clock_ = std::make_unique<ManualClock>(std::chrono::seconds(1));
    set_clock(clock_.get());
  }
  install_backend(this);
}

HeadlessDesktop::~HeadlessDesktop() {
  uninstall_backend();
  if (clock_)
    set_clock(nullptr);
}

std::optional<int32_t> HeadlessDesktop::pump_until_idle() { return MessageLoop{}.run_until_idle(); }

void HeadlessDesktop::advance(Nanos delta) {
  if (clock_)
    clock_->advance(delta);
}

Cursor HeadlessDesktop::cursor() const {
  std::lock_guard lock(mu_);
  return cursor_;
}

std::optional<Point> HeadlessDesktop::ime_spot(Hwnd hwnd) const {
  std::lock_guard lock(mu_);
  auto it = ime_spots_.find(hwnd.value);
  if (it == ime_spots_.end())
    return std::nullopt;
  return it->second;
}

ScreenConfig HeadlessDesktop::screen() const { return ScreenConfig{config_.monitors, config_.dpi}; }

void HeadlessDesktop::on_window_created(Hwnd hwnd) {
  {
    std::lock_guard lock(mu_);
    surfaces_[hwnd.value] = Surface{};
  }
  fit_surface(hwnd);
}

void HeadlessDesktop::on_window_destroyed(Hwnd hwnd) {
  std::lock_guard lock(mu_);
  surfaces_.erase(hwnd.value);
  ime_spots_.erase(hwnd.value);
}

void HeadlessDesktop::on_window_changed(Hwnd hwnd) { fit_surface(hwnd); }

// An opaque window's image follows its size; a layered window's image is
// whatever its last update handed over.
void HeadlessDesktop::fit_surface(Hwnd hwnd) {
  Rect r;
  if (!get_window_rect(hwnd, &r))
    return;
  const bool layered = (get_window_long_ptr(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
  std::lock_guard lock(mu_);
  auto it = surfaces_.find(hwnd.value);
  if (it == surfaces_.end())
    return;
  Surface& s = it->second;
  s.layered = layered;
  if (!layered)
    resize_image(&s.image, r.width(), r.height(), kWhite);
}

void HeadlessDesktop::present(Hwnd hwnd, const FrameView& frame, const Rect& area) {
  fit_surface(hwnd);
  std::lock_guard lock(mu_);
  auto it = surfaces_.find(hwnd.value);
  if (it == surfaces_.end())
    return;
  Image& image = it->second.image;
  const Rect r = intersect(area, Rect{0, 0, image.width, image.height});
  for (int32_t y = r.top; y < r.bottom; ++y) {
    for (int32_t x = r.left; x < r.right; ++x) {
      image.pixels[static_cast<size_t>(y) * image.width + x] = frame_pixel(frame, x, y);
    }
  }
  it->second.has_image = true;
}

void HeadlessDesktop::update_layered(Hwnd hwnd, const FrameView& frame, uint8_t constant_alpha) {
  std::lock_guard lock(mu_);
  auto it = surfaces_.find(hwnd.value);
  if (it == surfaces_.end())
    return;
  Surface& s = it->second;
  s.image = Image{frame.width, frame.height, std::vector<uint32_t>(static_cast<size_t>(frame.width) * frame.height)};
  for (int32_t y = 0; y < frame.height; ++y) {
    for (int32_t x = 0; x < frame.width; ++x)
      s.image.pixels[static_cast<size_t>(y) * frame.width + x] = frame_pixel(frame, x, y);
  }
  s.layered = true;
  s.has_image = true;
  s.constant_alpha = constant_alpha;
}

bool HeadlessDesktop::is_transparent_at(Hwnd hwnd, Point client) const {
  std::lock_guard lock(mu_);
  auto it = surfaces_.find(hwnd.value);
  if (it == surfaces_.end() || !it->second.has_image || it->second.constant_alpha == 0)
    return true;
  const Image& image = it->second.image;
  if (client.x < 0 || client.y < 0 || client.x >= image.width || client.y >= image.height)
    return true;
  return (image.at(client.x, client.y) >> 24) == 0;
}

void HeadlessDesktop::show_cursor(Cursor cursor) {
  std::lock_guard lock(mu_);
  cursor_ = cursor;
}

std::optional<std::u16string> HeadlessDesktop::clipboard_text() {
  std::lock_guard lock(mu_);
  return clipboard_;
}

bool HeadlessDesktop::set_clipboard_text(std::u16string_view text) {
  std::lock_guard lock(mu_);
  clipboard_ = std::u16string(text);
  return true;
}

std::optional<std::u16string> HeadlessDesktop::primary_text() {
  std::lock_guard lock(mu_);
  return primary_;
}

bool HeadlessDesktop::set_primary_text(std::u16string_view text) {
  std::lock_guard lock(mu_);
  primary_ = std::u16string(text);
  return true;
}

void HeadlessDesktop::clear_primary_text() {
  std::lock_guard lock(mu_);
  primary_.reset();
}

void HeadlessDesktop::set_ime_spot(Hwnd hwnd, Point client) {
  std::lock_guard lock(mu_);
  ime_spots_[hwnd.value] = client;
}

}  // namespace vq::win
