#include "install/testing/setup_window_test_support.h"

#include <gtest/gtest.h>

#include <memory>

#include "install/core/setup_app.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/paint.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "zuruva.h"
#include "zuruva/testing/skin_session.h"
#include "zuruva/testing/window_helpers.h"
#include "zuruva_find.h"

namespace setup_testing {
namespace {

using namespace vq::win;

constexpr char16_t kStepClass[] = u"VqSetupTestDialogStep";
constexpr uint32_t kRunStep = WM_APP + 0x2A;
// How often a step looks again before the test fails: each look comes
// after everything queued before it.
constexpr int kLooks = 50;

struct Step {
  std::u16string window_class;
  std::function<void(Hwnd)> run;
  bool must_show = true;
  int looks_left = kLooks;
};

LResult StepProc(Hwnd hwnd, uint32_t message, WParam wparam, LParam lparam) {
  if (message != kRunStep)
    return def_window_proc(hwnd, message, wparam, lparam);
  std::unique_ptr<Step> step(reinterpret_cast<Step*>(lparam));
  const Hwnd dialog = find_window(step->window_class.c_str(), nullptr);
  if (dialog && is_window_visible(dialog)) {
    update_window(dialog);
    step->run(dialog);
  } else if (--step->looks_left > 0) {
    post_message(hwnd, kRunStep, 0, reinterpret_cast<LParam>(step.release()));
  } else if (step->must_show) {
    ADD_FAILURE() << "no window of the class the step waits for showed";
  }
  return 0;
}

Hwnd StepWindow() {
  static Hwnd window;
  if (!is_window(window)) {
    register_class(WndClass{0, &StepProc, Cursor{}, kStepClass});
    window = create_window_ex(0, kStepClass, u"", 0, 0, 0, 0, 0, HWND_MESSAGE, 0, nullptr);
  }
  return window;
}

}  // namespace

SetupSkinSession::SetupSkinSession(int language) {
  zuruva::testing::StartTestDesktop();
  InitSetupSkin(kSetupSkinResource, language);
}

SetupSkinSession::~SetupSkinSession() {
  zuruva::testing::CloseAll();
  zuruva::testing::StopTestSkin();
}

void QueueClick(Hwnd hwnd, const char16_t* control) {
  update_window(hwnd);
  const Point at = zuruva::testing::CenterOf(hwnd, control);
  zuruva::testing::TestDesktop().mouse_move(at);
  zuruva::testing::TestDesktop().mouse_down(MouseButton::left, at);
  zuruva::testing::TestDesktop().mouse_up(MouseButton::left, at);
}

void QueueDialogStep(const char16_t* window_class, std::function<void(Hwnd)> step, bool must_show) {
  auto* queued = new Step{window_class, std::move(step), must_show};
  post_message(StepWindow(), kRunStep, 0, reinterpret_cast<LParam>(queued));
}

std::optional<int32_t> PumpUi() { return zuruva::testing::TestDesktop().pump_until_idle(); }

std::u16string LabelText(Hwnd hwnd, const char16_t* name) {
  zuruva::ILabel* label = zuruva::FindControlAs<zuruva::ILabel>(hwnd, name);
  return label != nullptr ? std::u16string(label->GetText()) : u"<no label>";
}

bool Visible(Hwnd hwnd, const char16_t* name) {
  zuruva::IControl* control = zuruva::FindControlAs<zuruva::IControl>(hwnd, name);
  return control != nullptr && control->IsVisible();
}

bool Enabled(Hwnd hwnd, const char16_t* name) {
  zuruva::IControl* control = zuruva::FindControlAs<zuruva::IControl>(hwnd, name);
  return control != nullptr && control->IsEnabled();
}

int Page(Hwnd hwnd, const char16_t* tab_box) {
  zuruva::ITabBox* box = zuruva::FindControlAs<zuruva::ITabBox>(hwnd, tab_box);
  return box != nullptr ? box->GetCurSel() : -2;
}

}  // namespace setup_testing
