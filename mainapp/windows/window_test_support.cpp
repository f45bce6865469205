#include "mainapp/windows/window_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "common/app_settings.h"
#include "common/json_utils.h"
#include "common/text_utils.h"
#include "mainapp/scancore/telemetry_helper.h"
#include "mainapp/windows/message_tips.h"
#include "platform/window/message_loop.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "zuruva/controls/menu.h"
#include "zuruva/core/control_base.h"
#include "zuruva/testing/test_support.h"

namespace vq::testing {

using namespace vq::win;

ProductSkinSession::ProductSkinSession(int language, HeadlessConfig config) {
  zuruva::testing::PinTestFonts();
  desktop_ = std::make_unique<HeadlessDesktop>(config);
  const SkinLanguage skin = SkinLanguageOf(language);
  if (zuruva::SetResourceZip(uint16_t{111}, u"SKIN", "") != 0 ||
      zuruva::Init(u"resources\\", skin.theme, skin.lang, 1) != 0) {
    std::fprintf(stderr, "the product skin is not linked in\n");
    std::abort();
  }
}

ProductSkinSession::~ProductSkinSession() {
  desktop_->pump_until_idle();
  zuruva::Shutdown();
  desktop_.reset();
}

void ProductSkinSession::RunFor(int ms) {
  for (int i = 0; i < ms; ++i) {
    desktop_->advance(std::chrono::milliseconds(1));
    desktop_->pump_until_idle();
  }
}

SkinLanguage SkinLanguageOf(int language) {
  switch (language) {
    case kLanguageChinese: return {u"zh-CN", u"themes\\zh-CN\\default", u"lang\\zh-CN"};
    case kLanguageRussian: return {u"ru-RU", u"themes\\ru-RU\\default", u"lang\\ru-RU"};
    default: return {u"en-US", u"themes\\en-US\\default", u"lang\\en-US"};
  }
}

Hwnd TopMessageBox() { return find_window(kMessageTipsWindowClass, nullptr); }

zuruva::IControl* FindWindowControl(Hwnd window, const char16_t* name) {
  if (!is_window(window))
    return nullptr;
  return reinterpret_cast<zuruva::IControl*>(
      send_message(window, zuruva::UIM_FINDCONTROL, 0, reinterpret_cast<LParam>(name)));
}

std::optional<Point> ControlCenter(Hwnd window, const char16_t* name) {
  auto* control = dynamic_cast<zuruva::ControlBase*>(FindWindowControl(window, name));
  if (control == nullptr || !control->IsVisible())
    return std::nullopt;
  const Rect r = control->GetScrolledPos();
  Point p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  client_to_screen(window, &p);
  return p;
}

std::optional<SeenBox> DescribeBox(Hwnd box) {
  if (!is_window(box))
    return std::nullopt;
  SeenBox seen;
  const auto text_of = [box](const char16_t* name) -> std::u16string {
    zuruva::IControl* control = FindWindowControl(box, name);
    if (auto* edit = dynamic_cast<zuruva::IRichEdit*>(control))
      return edit->GetText();
    auto* label = dynamic_cast<zuruva::ILabel*>(control);
    return label != nullptr ? std::u16string(label->GetText()) : std::u16string();
  };
  const auto shows = [box](const char16_t* name) {
    zuruva::IControl* control = FindWindowControl(box, name);
    return control != nullptr && control->IsVisible();
  };
  seen.title = text_of(u"lb_caption");
  char16_t window_title[256] = {};
  get_window_text(box, window_title, 256);
  seen.window_title = window_title;
  if (auto* pages = dynamic_cast<zuruva::ITabBox*>(FindWindowControl(box, u"message_type")))
    seen.page = pages->GetCurSel() == 0 ? 1 : pages->GetCurSel() == 1 ? 0 : pages->GetCurSel();
  if (seen.page == 1) {
    // The rich edit keeps its line breaks as CR.
    seen.text = text_of(u"message_content");
    std::replace(seen.text.begin(), seen.text.end(), u'\r', u'\n');
    seen.icon = shows(u"message_icon");
  } else if (seen.page == 0) {
    seen.text = text_of(u"message_normal_content");
    seen.icon = shows(u"message_normal_icon");
  } else if (seen.page == 2) {
    seen.text = text_of(u"loading_title");
    seen.sub_text = text_of(u"loading_sub_title");
  }
  if (shows(u"btn_close"))
    seen.buttons.push_back(u"close");
  for (const char16_t* button : {u"btn_cancel", u"btn_ok"}) {
    if (shows(button))
      seen.buttons.push_back(text_of(button));
  }
  return seen;
}

ModalSteps::ModalSteps(const char16_t* window_class, std::vector<Step> steps)
    : window_class_(window_class), steps_(std::move(steps)) {
  hook_ = add_idle_hook([this] { return OnIdle(); });
}

ModalSteps::~ModalSteps() { remove_idle_hook(hook_); }

bool ModalSteps::OnIdle() {
  const Hwnd window = find_window(window_class_.c_str(), nullptr);
  if (!window || TopMessageBox())
    return false;
  if (finished() || ++passes_ > 500) {
    zuruva::MenuWnd::CloseMenus(window);
    post_message(window, WM_CLOSE, 0, 0);
    return false;
  }
  if (steps_[next_](window))
    ++next_;
  // Idle again for the next step.
  post_message(window, WM_NULL, 0, 0);
  return false;
}

ModalSteps::Step ModalSteps::Press(const char16_t* name) {
  return [name](Hwnd window) {
    zuruva::IControl* button = FindWindowControl(window, name);
    if (button == nullptr || !button->IsEnabled())
      return false;
    button->SendNotify(zuruva::EVENT_CLICK, 0, 0);
    return true;
  };
}

ModalSteps::Step ModalSteps::Key(HeadlessDesktop& desktop, uint32_t vk) {
  return [&desktop, vk](Hwnd) {
    desktop.key_down(vk);
    desktop.key_up(vk);
    return true;
  };
}

ModalSteps::Step ModalSteps::Type(HeadlessDesktop& desktop, std::u16string text) {
  return [&desktop, text = std::move(text)](Hwnd) {
    desktop.type_text(text);
    return true;
  };
}

BoxAnswerer::BoxAnswerer(HeadlessDesktop& desktop) : desktop_(desktop) {
  hook_ = add_idle_hook([this] { return OnIdle(); });
}

BoxAnswerer::~BoxAnswerer() { remove_idle_hook(hook_); }

void BoxAnswerer::Queue(const char16_t* button) { answers_.emplace_back(button); }

bool BoxAnswerer::OnIdle() {
  const Hwnd box = TopMessageBox();
  if (!box || box == answered_ || !is_window_visible(box))
    return false;
  answered_ = box;
  if (std::optional<SeenBox> seen = DescribeBox(box))
    seen_.push_back(*seen);
  std::u16string answer = u"close";
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.erase(answers_.begin());
  }
  const std::u16string name = u"btn_" + answer;
  if (const std::optional<Point> at = ControlCenter(box, name.c_str())) {
    desktop_.mouse_move(*at);
    desktop_.mouse_down(MouseButton::left, *at);
    desktop_.mouse_up(MouseButton::left, *at);
  }
  return false;
}

RecordedTelemetry::RecordedTelemetry(bool load_as_usage_events)
    : module_(vq::platform::Module::load_path(vq::platform::program_module_path("libTelemetryFake.so"))),
      loaded_as_usage_events_(load_as_usage_events) {
  take_ = reinterpret_cast<TakeFn>(module_.symbol("TelemetryFakeTake"));
  if (loaded_as_usage_events_) {
    TelemetryHelper::GetInstance().InitFrom(module_.path());
    TakeTypes();
  }
}

RecordedTelemetry::~RecordedTelemetry() {
  if (loaded_as_usage_events_)
    TelemetryHelper::GetInstance().Uninit();
}

std::vector<std::u16string> RecordedTelemetry::TakeTypes() {
  std::vector<std::u16string> types;
  if (take_ == nullptr)
    return types;
  int starts = 0;
  int stops = 0;
  std::vector<std::u16string> texts;
  take_(&starts, &stops, &texts);
  for (const std::u16string& text : texts) {
    Json::Value event;
    const std::string utf8 = WideToUtf8String(text);
    std::u16string type;
    if (JsonParseBuffer(utf8.data(), utf8.size(), event) && JsonGetString(event["e_type"], type))
      types.push_back(type);
  }
  return types;
}

void ClearWindowSettings() {
  for (const char16_t* name : {u"lang", u"ssd_trim_warning", u"upEnvironment", u"clicked"})
    (void)CurrentUserRoot()->delete_value(kConfigKey, name);  // absent is as good as removed
}

void DriveModalWindow(const char16_t* window_class, std::vector<WindowStep> steps, const std::function<void()>& open) {
  const ModalSteps player(window_class, std::move(steps));
  open();
  EXPECT_TRUE(player.finished()) << "step " << player.done() << " never succeeded";
}

}  // namespace vq::testing
