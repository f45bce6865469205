// Test support for the main program's windows: the product skin started on
// a headless desktop, reading and answering message boxes as a user does,
// and the recording usage-event library.
//
// The skin is the one linked into the test (vq_embed_main_skin) and the
// fonts are the pinned test fonts, so texts measure the same everywhere.
// UI thread only.
#pragma once

#include <json/json.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/module/module.h"
#include "platform/window/headless_desktop.h"
#include "zuruva.h"

namespace vq::testing {

// The framework started on the product skin in a language (0 English, 1
// Chinese, 2 Russian) on a fresh headless desktop with a manual clock.
class ProductSkinSession {
 public:
  explicit ProductSkinSession(int language = 0, vq::win::HeadlessConfig config = {});
  ~ProductSkinSession();
  ProductSkinSession(const ProductSkinSession&) = delete;
  ProductSkinSession& operator=(const ProductSkinSession&) = delete;

  vq::win::HeadlessDesktop& desktop() { return *desktop_; }
  // Runs the UI thread for `ms` milliseconds of the manual clock, one at a
  // time, as a running program would.
  void RunFor(int ms);

 private:
  std::unique_ptr<vq::win::HeadlessDesktop> desktop_;
};

// The skin's folder, theme and language folders of a language.
struct SkinLanguage {
  const char16_t* tag;  // "en-US"
  const char16_t* theme;
  const char16_t* lang;
};
SkinLanguage SkinLanguageOf(int language);

// What a message box shows.
struct SeenBox {
  std::u16string window_title;  // what the desktop's window list shows
  std::u16string title;
  int page = -1;                        // 0 plain, 1 rich, 2 loading
  std::u16string text;                  // the plain or rich message, or the loading title
  std::u16string sub_text;              // the loading subtitle
  std::vector<std::u16string> buttons;  // the visible ones: "close", then the texts of cancel and OK
  bool icon = false;                    // the page's icon shows
};

// The message box on top now, if one is open.
vq::win::Hwnd TopMessageBox();
std::optional<SeenBox> DescribeBox(vq::win::Hwnd box);
// The screen point at the middle of a visible control of a window.
std::optional<vq::win::Point> ControlCenter(vq::win::Hwnd window, const char16_t* name);
// A control of a framework window, or null.
zuruva::IControl* FindWindowControl(vq::win::Hwnd window, const char16_t* name);

// Answers message boxes from inside their modal loops (when the UI thread
// goes idle there), clicking the button a user would, and keeps what each
// box showed. Boxes beyond the answers given are closed with their close
// button.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(vq::win::HeadlessDesktop& desktop);
  ~BoxAnswerer();
  BoxAnswerer(const BoxAnswerer&) = delete;
  BoxAnswerer& operator=(const BoxAnswerer&) = delete;

  // The next box gets this answer: "ok", "cancel" or "close".
  void Queue(const char16_t* button);
  const std::vector<SeenBox>& seen() const { return seen_; }

 private:
  bool OnIdle();

  vq::win::HeadlessDesktop& desktop_;
  uint64_t hook_ = 0;
  std::vector<std::u16string> answers_;
  std::vector<SeenBox> seen_;
  vq::win::Hwnd answered_;
};

// Steps played inside the modal loop of the window of class `window_class`:
// one each time that loop goes idle with no message box above the window; a
// step answers whether it is done (true moves on). Once they are done, or
// when a step never succeeds (after 500 idle passes), the window is closed
// rather than left to hang the test. The hook goes with the object.
class ModalSteps {
 public:
  using Step = std::function<bool(vq::win::Hwnd window)>;
  ModalSteps(const char16_t* window_class, std::vector<Step> steps);
  ~ModalSteps();
  ModalSteps(const ModalSteps&) = delete;
  ModalSteps& operator=(const ModalSteps&) = delete;

  bool finished() const { return next_ == steps_.size(); }
  // How many steps succeeded.
  size_t done() const { return next_; }

  // A click on the window's enabled control of that name (not done while
  // it is disabled).
  static Step Press(const char16_t* name);
  // A key pressed and let go, or text typed, on the desktop.
  static Step Key(vq::win::HeadlessDesktop& desktop, uint32_t vk);
  static Step Type(vq::win::HeadlessDesktop& desktop, std::u16string text);

 private:
  bool OnIdle();

  std::u16string window_class_;
  std::vector<Step> steps_;
  size_t next_ = 0;
  int passes_ = 0;
  uint64_t hook_ = 0;
};

// Plays `steps` in the window of `window_class` that `open` shows on a modal
// loop of its own (returning once the window closed); the test fails naming
// how far the steps got.
using WindowStep = ModalSteps::Step;
void DriveModalWindow(const char16_t* window_class, std::vector<WindowStep> steps, const std::function<void()>& open);

// libTelemetryFake.so (mainapp/scancore/testdata) loaded as the program's
// usage-event library (on the UI thread, unless the program loads it
// itself), and what it was handed (any thread).
class RecordedTelemetry {
 public:
  explicit RecordedTelemetry(bool load_as_usage_events = true);
  ~RecordedTelemetry();
  bool ready() const { return take_ != nullptr; }
  // The "e_type" of each event handed over since the last call.
  std::vector<std::u16string> TakeTypes();

 private:
  using TakeFn = void (*)(int*, int*, std::vector<std::u16string>*);
  vq::platform::Module module_;
  TakeFn take_ = nullptr;
  bool loaded_as_usage_events_ = false;
};

// The settings the main window keeps ("lang", "ssd_trim_warning",
// "upEnvironment", "clicked") removed from the user's store.
void ClearWindowSettings();

}  // namespace vq::testing
