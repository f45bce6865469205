#include "mainapp/windows/message_tips.h"

#include <algorithm>

#include "mainapp/windows/window_fit.h"
#include "platform/window/input.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_loop.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_centering.h"
#include "platform/window/window_styles.h"

using namespace vq::win;

namespace {

constexpr uint32_t kBoxStyle = 0x06CF0000;  // overlapped, clipping siblings and children

const char16_t* IconTheme(int icon) {
  switch (icon) {
    case kTipsIconGreenOk: return u"theme_popup_messagebox_icon_green_ok";
    case kTipsIconBlueInfo: return u"theme_popup_messagebox_icon_blue_info";
    case kTipsIconRedError: return u"theme_popup_messagebox_icon_red_error";
    default: return u"theme_popup_messagebox_icon_yellow_warning";
  }
}

bool StartsWithPunctuation(const std::u16string& text) {
  return !text.empty() && std::u16string_view(u",.;:!?").find(text.front()) != std::u16string_view::npos;
}

}  // namespace

MessageTipsParam::MessageTipsParam(std::u16string cancel, std::u16string ok, std::vector<MessageTipsLine> lines)
    : layout(kTipsLayoutRich),
      title(zuruva::GetLangText(u"STRID_MAINWND_PRODUCT_NAME")),
      cancel_text(std::move(cancel)),
      ok_text(std::move(ok)),
      tip_lines(std::move(lines)) {}

MessageTipsParam::MessageTipsParam(std::u16string cancel, std::u16string ok, std::u16string text)
    : layout(kTipsLayoutNormal),
      title(zuruva::GetLangText(u"STRID_MAINWND_PRODUCT_NAME")),
      cancel_text(std::move(cancel)),
      ok_text(std::move(ok)),
      content(std::move(text)) {}

std::vector<MessageTipsLine> SpacedTipLines(const std::vector<MessageTipsLine>& lines, bool separate_words) {
  std::vector<MessageTipsLine> spaced = lines;
  for (size_t i = 1; separate_words && i < spaced.size(); ++i) {
    const std::u16string& before = lines[i - 1].first;
    // A line that goes on with a comma or a full stop keeps it at the word.
    if ((before.empty() || before.back() != u'\n') && !StartsWithPunctuation(spaced[i].first))
      spaced[i].first.insert(0, 1, u' ');
  }
  return spaced;
}

bool InterfaceSeparatesWords() { return zuruva::GetLangDir().find(u"zh-CN") == std::u16string::npos; }

int ShowMessageTips(Hwnd owner, const MessageTipsParam& param) {
  MessageTipsWnd box(param);
  if (!RunBoxWindow(owner, u"MessageTipsWnd.xml", &box))
    return kTipsResultFailed;
  return box.param().result;
}

bool RunBoxWindow(Hwnd owner, const char16_t* layout, zuruva::tinywin* box) {
  if (is_window(owner) && is_iconic(owner))
    show_window(owner, SW_RESTORE);
  const Hwnd hwnd = zuruva::CreateWindowFromXml(u"xml/Wnd", layout, box, owner, u"", kBoxStyle, 0, nullptr);
  if (!hwnd)
    return false;
  RunModalLoop(hwnd);
  // A quit ended the loop with the box still open: it goes with the loop.
  if (is_window(hwnd))
    destroy_window(hwnd);
  return true;
}

int RunModalLoop(Hwnd hwnd) {
  const Hwnd owner = get_window(hwnd, GW_OWNER);
  show_window(hwnd, SW_SHOW);
  if (owner)
    enable_window(owner, false);
  int code = 0;
  const std::optional<int32_t> quit = MessageLoop().run_until([hwnd, &code](const Msg* msg) {
    if (msg == nullptr)
      return !is_window(hwnd);
    if (msg->message != WM_CLOSE || msg->hwnd != hwnd)
      return false;
    code = static_cast<int>(msg->wparam);
    return true;
  });
  if (quit)
    post_quit_message(*quit);
  if (owner) {
    enable_window(owner, true);
    set_focus(owner);
  }
  return quit ? 0 : code;
}

int MessageTipsWnd::GetWndClassName(WndClass* wndclass) {
  wndclass->class_name = kMessageTipsWindowClass;
  return 0;
}

zuruva::IControl* MessageTipsWnd::Find(const char16_t* name) const {
  return reinterpret_cast<zuruva::IControl*>(
      send_message(hwnd_, zuruva::UIM_FINDCONTROL, 0, reinterpret_cast<LParam>(name)));
}

zuruva::ILabel* MessageTipsWnd::FindLabel(const char16_t* name) const {
  return dynamic_cast<zuruva::ILabel*>(Find(name));
}

void MessageTipsWnd::ShowIcon(const char16_t* icon_control) {
  zuruva::IControl* icon = Find(icon_control);
  if (icon == nullptr)
    return;
  icon->SetVisible(param_.icon != kTipsIconNone);
  if (param_.icon != kTipsIconNone)
    icon->ApplyTheme(IconTheme(param_.icon));
}

void MessageTipsWnd::FillRichLines() {
  auto* content = dynamic_cast<zuruva::IRichEdit*>(Find(u"message_content"));
  if (content == nullptr)
    return;
  content->SetText(u"");
  for (const auto& [text, color] : SpacedTipLines(param_.tip_lines, InterfaceSeparatesWords()))
    content->AppendColorText(text.c_str(), color.c_str());
}

void MessageTipsWnd::ShowButton(const char16_t* name, const std::u16string& text) {
  zuruva::IControl* button = Find(name);
  if (button == nullptr)
    return;
  button->SetVisible(!text.empty());
  if (auto* label = dynamic_cast<zuruva::ILabel*>(button); label != nullptr && !text.empty())
    label->SetText(text.c_str());
}

void MessageTipsWnd::OnStartMessage(Hwnd hwnd) {
  tinywin::OnStartMessage(hwnd);
  // The desktop's window list names the box as its caption does.
  set_window_text(hwnd, param_.title.c_str());
  if (zuruva::ILabel* caption = FindLabel(u"lb_caption"))
    caption->SetText(param_.title.c_str());
  if (zuruva::IControl* close = Find(u"btn_close"))
    close->SetVisible(param_.close_button != 0);
  auto* pages = dynamic_cast<zuruva::ITabBox*>(Find(u"message_type"));
  if (param_.layout == kTipsLayoutRich) {
    if (pages != nullptr)
      pages->SelectItem(u"message_info");
    ShowIcon(u"message_icon");
    FillRichLines();
  } else if (param_.layout == kTipsLayoutLoading) {
    if (pages != nullptr)
      pages->SelectItem(u"message_loading");
    if (zuruva::ILabel* title = FindLabel(u"loading_title"))
      title->SetText(param_.loading_title.c_str());
    if (zuruva::ILabel* sub_title = FindLabel(u"loading_sub_title"))
      sub_title->SetText(param_.loading_sub_title.c_str());
    if (auto* progress = dynamic_cast<zuruva::IProgress*>(Find(u"progress")))
      progress->SetValue(0);
  } else if (param_.layout == kTipsLayoutNormal) {
    if (pages != nullptr)
      pages->SelectItem(u"message_normal_info");
    ShowIcon(u"message_normal_icon");
    if (zuruva::ILabel* content = FindLabel(u"message_normal_content"))
      content->SetText(param_.content.c_str());
  }
  ShowButton(u"btn_ok", param_.ok_text);
  ShowButton(u"btn_cancel", param_.cancel_text);
  if (zuruva::IControl* row = Find(u"button_row"))
    row->SetVisible(!param_.ok_text.empty() || !param_.cancel_text.empty());
  FitWindowToContent(hwnd);
  vq::win::center_window(hwnd);
  Bind(u"btn_ok", zuruva::EVENT_CLICK, [this](zuruva::_Msg*) { Answer(kTipsResultOk); });
  Bind(u"btn_cancel", zuruva::EVENT_CLICK, [this](zuruva::_Msg*) { Answer(kTipsResultCancel); });
  Bind(u"btn_close", zuruva::EVENT_CLICK, [this](zuruva::_Msg*) { Answer(kTipsResultClose); });
}

void MessageTipsWnd::Answer(int result) {
  param_.result = result;
  post_message(hwnd_, WM_CLOSE, 0, 0);
}
