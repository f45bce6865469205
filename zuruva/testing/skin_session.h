// The framework started on the linked test skin, for the tests of controls
// and for tools: a headless desktop with a manual clock (the timer service
// needs a desktop), the skin archive, the English theme and language, the
// pinned fonts, and a few plain colours and themes that tests paint and
// style with. One session per process at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/window/headless_desktop.h"
#include "zuruva/core/control_base.h"
#include "zuruva/core/window.h"

namespace zuruva::testing {

// Colours the session defines (opaque): tc_red, tc_green, tc_blue,
// tc_white, tc_black, and tc_half_red (alpha 0x80).
inline constexpr ARGB kRed = 0xFFFF0000;
inline constexpr ARGB kGreen = 0xFF00FF00;
inline constexpr ARGB kBlue = 0xFF0000FF;

// `config` gives the desktop's monitors (one 1280 x 800 by default).
void StartTestSkin(const vq::win::HeadlessConfig& config = {});
// Only the desktop and the pinned fonts, for tests that open a skin of
// their own; StopTestSkin ends it too.
void StartTestDesktop(const vq::win::HeadlessConfig& config = {});
void StopTestSkin();
// The same session on the desktop the caller has installed (an X display).
void StartTestSkinOnInstalledDesktop();
void StopTestSkinOnInstalledDesktop();
// The session's desktop, to move its manual clock and pump the UI thread.
vq::win::HeadlessDesktop& TestDesktop();
// Runs the UI thread for `ms` milliseconds of the manual clock, one at a
// time, as a running program would (timers included).
void RunFor(int ms);

// A window without a native one, with its renderer, at a DPI scale.
std::unique_ptr<Window> NewWindow(int dpi_scale = 100);
// Builds a layout text (its top-level element) with or without a window.
ControlBase* BuildText(const char16_t* xml, Window* window);

// Catches what the framework reports of damaged skin content.
class SkinErrors {
 public:
  SkinErrors();
  ~SkinErrors();
  SkinErrors(const SkinErrors&) = delete;
  SkinErrors& operator=(const SkinErrors&) = delete;
  const std::vector<std::u16string>& lines() const { return lines_; }
  // Whether any report holds `part`.
  bool Mentions(std::u16string_view part) const;

 private:
  std::vector<std::u16string> lines_;
};

// The pixel at (x, y) un-premultiplied to ARGB (0 where fully transparent).
ARGB ColorAt(IRender& render, int x, int y);

}  // namespace zuruva::testing
