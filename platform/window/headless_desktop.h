// The headless backend: a desktop that lives in memory, for tests and demos.
//
// Constructing it installs it (and, unless configured otherwise, a manual
// clock) for the whole process; destroying it resets the layer (see
// uninstall_backend). One at a time. The test drives it like a user: it moves
// and clicks the mouse at screen points, presses keys and types text, pumps
// the calling thread's messages until nothing is due, advances the clock, and
// looks at the result as pixels or PNG files. Windows keep the images their
// frames put there; a window without a frame shows white, a layered window
// without one shows nothing and lets the mouse through.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/window/backend.h"
#include "platform/window/clock.h"
#include "platform/window/headless_compositor.h"
#include "platform/window/input_injection.h"

namespace vq::win {

struct HeadlessConfig {
  std::vector<MonitorConfig> monitors{MonitorConfig{Rect{0, 0, 1280, 800}, Rect{0, 0, 1280, 760}}};
  int32_t dpi = 96;
  bool manual_clock = true;
  uint32_t desktop_color = 0xFF203040;
};

class HeadlessDesktop final : public Backend {
 public:
  explicit HeadlessDesktop(HeadlessConfig config = {});
  ~HeadlessDesktop() override;
  HeadlessDesktop(const HeadlessDesktop&) = delete;
  HeadlessDesktop& operator=(const HeadlessDesktop&) = delete;

  void mouse_move(Point screen) { inject_mouse_move(screen); }
  void mouse_down(MouseButton button, Point screen) { inject_mouse_button(button, true, screen); }
  void mouse_up(MouseButton button, Point screen) { inject_mouse_button(button, false, screen); }
  void wheel(Point screen, int32_t delta) { inject_mouse_wheel(screen, delta); }
  void key_down(uint32_t vk) { inject_key(vk, true); }
  void key_up(uint32_t vk) { inject_key(vk, false); }
  void type_text(std::u16string_view text) { inject_text(text); }

  // Runs the calling thread's message loop until nothing is due; returns the
  // exit code of a WM_QUIT met on the way.
  std::optional<int32_t> pump_until_idle();
  // Moves the manual clock forward (it must have been configured).
  void advance(Nanos delta);
  ManualClock& clock() { return *clock_; }

  Image capture_screen() const;
  Image capture_window(Hwnd hwnd) const;
  bool save_screen_png(const std::string& path) const;
  bool save_window_png(Hwnd hwnd, const std::string& path) const;
  Cursor cursor() const;
  std::optional<Point> ime_spot(Hwnd hwnd) const;

  // Backend.
  ScreenConfig screen() const override;
  void on_window_created(Hwnd hwnd) override;
  void on_window_destroyed(Hwnd hwnd) override;
  void on_window_changed(Hwnd hwnd) override;
  void present(Hwnd hwnd, const FrameView& frame, const Rect& area) override;
  void update_layered(Hwnd hwnd, const FrameView& frame, uint8_t constant_alpha) override;
  bool is_transparent_at(Hwnd hwnd, Point client) const override;
  void show_cursor(Cursor cursor) override;
  std::optional<std::u16string> clipboard_text() override;
  bool set_clipboard_text(std::u16string_view text) override;
  std::optional<std::u16string> primary_text() override;
  bool set_primary_text(std::u16string_view text) override;
  void clear_primary_text() override;
  void set_ime_spot(Hwnd hwnd, Point client) override;

 private:
  struct Surface {
    Image image;
    bool layered = false;
    bool has_image = false;
    uint8_t constant_alpha = 255;
  };
  void fit_surface(Hwnd hwnd);

  const HeadlessConfig config_;
  std::unique_ptr<ManualClock> clock_;
  mutable std::mutex mu_;
  std::map<uint64_t, Surface> surfaces_;
  Cursor cursor_;
  std::optional<std::u16string> clipboard_;
  std::optional<std::u16string> primary_;
  std::map<uint64_t, Point> ime_spots_;
};

}  // namespace vq::win
