#include "remover/remover_wnd.h"

#include "install/core/install_paths.h"
#include "install/core/setup_app.h"
#include "install/core/setup_messages.h"
#include "platform/folders/folders.h"
#include "platform/privilege/spawn.h"
#include "platform/text/wformat.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_centering.h"
#include "platform/window/window_styles.h"
#include "remover/uninstall_reasons.h"
#include "remover/uninstaller.h"
#include "zuruva.h"
#include "zuruva/core/window_icon_image.h"
#include "zuruva_find.h"

namespace {

using namespace vq::win;
using zuruva::FindControlAs;

// WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_MINIMIZEBOX
constexpr uint32_t kWindowStyle = 0x86020000;
constexpr char16_t kIcon[] = u"..\\..\\image\\default\\app_icon.svg";
constexpr int kTextChanged = 42;  // a rich edit's text changed
constexpr int kReasonBoxes = 5;

std::u16string Text(const char16_t* id) { return LoadLangString(id); }

}  // namespace

RemoverWindowEnvironment ProcessRemoverWindowEnvironment() {
  RemoverWindowEnvironment env;
  env.shuffle = [](int n) { return ShuffledIndices(n); };
  env.launch = [](const std::string& program, const std::vector<std::string>& arguments) {
    return vq::platform::spawn_detached({.program = program, .arguments = arguments}).pid != 0;
  };
  return env;
}

bool CreateRemoverWindow(Uninstaller& uninstaller, RemoverWindowEnvironment environment) {
  auto* window = new RemoverWnd(uninstaller, std::move(environment));
  if (zuruva::CreateWindowFromXml(kRemoverSkinFolder, u"RemoverWnd.xml", window, Hwnd{}, u"", kWindowStyle, 0, nullptr))
    return true;
  delete window;
  return false;
}

RemoverWnd::RemoverWnd(Uninstaller& uninstaller, RemoverWindowEnvironment environment)
    : uninstaller_(uninstaller), env_(std::move(environment)) {}

int RemoverWnd::GetWndClassName(WndClass* wndclass) {
  wndclass->class_name = kRemoverWindowClass;
  return 0;
}

void RemoverWnd::OnStartMessage(Hwnd hwnd) {
  tinywin::OnStartMessage(hwnd);
  set_window_text(hwnd, Text(u"STRID_MERROW_NAME").c_str());
  if (auto* content = FindControlAs<zuruva::ITabBox>(hwnd, u"tb_content"))
    content->SelectItem(u"vb_remover_check");
  UpdateCounter();
  zuruva::SetWindowIconFromImage(hwnd, kIcon);
  uninstaller_.SetWindow(hwnd);
  center_window(hwnd);
  show_window(hwnd, SW_SHOW);
  PlaceReasons();
  BindHandlers();
}

void RemoverWnd::PlaceReasons() {
  const std::vector<UninstallReason>& reasons = InitUninstallReasons();
  const std::vector<int> order = env_.shuffle ? env_.shuffle(kReasonBoxes) : ShuffledIndices(kReasonBoxes);
  for (int k = 1; k <= kReasonBoxes && k <= static_cast<int>(order.size()); ++k) {
    const int reason = order[static_cast<size_t>(k - 1)];
    if (reason < 0 || reason >= static_cast<int>(reasons.size()))
      continue;
    const std::u16string name = u"cb_" + vq::text::wformat(u"%d", k);
    if (auto* box = FindControlAs<zuruva::ILabel>(hwnd_, name.c_str()))
      box->SetText(Text(reasons[static_cast<size_t>(reason)].text_id).c_str());
  }
}

void RemoverWnd::BindHandlers() {
  using zuruva::EVENT_CLICK;
  Bind(u"btn_remover_reason", EVENT_CLICK, [this](zuruva::_Msg*) { StartRemoval(); });
  Bind(u"btn_remover_suggest", EVENT_CLICK, [this](zuruva::_Msg*) { StartRemoval(); });
  Bind(u"btn_remover_cancle_reason", EVENT_CLICK, [this](zuruva::_Msg*) { KeepUsing(); });
  Bind(u"btn_remover_cancle_suggest", EVENT_CLICK, [this](zuruva::_Msg*) { Close(); });
  Bind(u"btn_remover_close", EVENT_CLICK, [this](zuruva::_Msg*) { Close(); });
  Bind(u"btn_removerok", EVENT_CLICK, [this](zuruva::_Msg*) {
    show_window(hwnd_, SW_HIDE);
    Close();
  });
  const auto other_page = [this](const char16_t* page) {
    if (auto* tab = FindControlAs<zuruva::ITabBox>(hwnd_, u"other_reason_userino_tab"))
      tab->SelectItem(page);
  };
  Bind(u"cb_6", zuruva::EVENT_SELECT, [other_page](zuruva::_Msg*) { other_page(u"other_reason_userinfo"); });
  Bind(u"cb_6", zuruva::EVENT_UNSELECT, [other_page](zuruva::_Msg*) { other_page(u"other_reason_userinfo_def"); });
  Bind(u"re_other_desc", kTextChanged, [this](zuruva::_Msg*) { UpdateCounter(); });
}

void RemoverWnd::StartRemoval() {
  if (removing_)
    return;
  if (auto* content = FindControlAs<zuruva::ITabBox>(hwnd_, u"tb_content"))
    content->SelectItem(u"vb_removering");
  if (auto* steps = FindControlAs<zuruva::ITabBox>(hwnd_, u"vb_removering_tab"))
    steps->SelectItem(u"vb_remover_progress");
  removing_ = true;
  uninstaller_.StartUninstall();
}

void RemoverWnd::UpdateCounter() {
  auto* counter = FindControlAs<zuruva::IRichEdit>(hwnd_, u"re_other_desc_len");
  if (counter == nullptr)
    return;
  auto* edit = FindControlAs<zuruva::IRichEdit>(hwnd_, u"re_other_desc");
  const int n = edit != nullptr ? static_cast<int>(std::u16string_view(edit->GetText()).size()) : 0;
  counter->SetText(u"");
  if (n == kOtherMaxChars)
    counter->AppendColorText(u"50/50", u"color_ff4241");
  else
    counter->AppendColorText(vq::text::wformat(Text(u"STRID_UnnstReason_Other_TextLen").c_str(), n).c_str(),
                             u"color_bebebe");
}

void RemoverWnd::KeepUsing() {
  const std::string program = vq::platform::join_path(uninstaller_.install_folder(), kMainProgramFile);
  if (env_.launch)
    env_.launch(program, {"--from=unsetup"});
  Close();
}

LResult RemoverWnd::HandleMessage(uint32_t message, WParam, LParam lparam, bool& handled) {
  switch (message) {
    case WM_CLOSE:
      // Nothing may end the program while the worker removes.
      if (removing_ && !closing_)
        handled = true;
      return 0;
    case WM_DESTROY:
      uninstaller_.SetWindow(Hwnd{});
      post_quit_message(0);
      return 0;
    case WM_SETUP_PROGRESS:
      if (auto* progress = FindControlAs<zuruva::IProgress>(hwnd_, u"pg_removering")) {
        progress->SetMax(100);
        progress->SetValue(static_cast<double>(lparam));
      }
      if (auto* label = FindControlAs<zuruva::ILabel>(hwnd_, u"lb_removering"))
        label->SetText(vq::text::wformat(Text(u"STRID_MERROW_REMOVERING").c_str(), static_cast<int>(lparam)).c_str());
      return 0;
    case WM_SETUP_RESULT:
      if (lparam == kResultStarted) {
        removing_ = true;
        if (auto* content = FindControlAs<zuruva::ITabBox>(hwnd_, u"tb_content"))
          content->SelectItem(u"vb_removering");
        if (auto* steps = FindControlAs<zuruva::ITabBox>(hwnd_, u"vb_removering_tab"))
          steps->SelectItem(u"vb_remover_progress");
        if (auto* close = FindControlAs<zuruva::IControl>(hwnd_, u"btn_remover_close"))
          close->SetEnabled(false);
      } else if (lparam == kResultFinished || lparam == kResultFailed) {
        ShowFinalPage(lparam == kResultFinished);
      }
      return 0;
    default: return 0;
  }
}

void RemoverWnd::ShowFinalPage(bool removed) {
  removing_ = false;
  if (auto* steps = FindControlAs<zuruva::ITabBox>(hwnd_, u"vb_removering_tab"))
    steps->SelectItem(u"vb_removerok");
  if (auto* close = FindControlAs<zuruva::IControl>(hwnd_, u"btn_remover_close"))
    close->SetEnabled(true);
  auto* banner = FindControlAs<zuruva::IControl>(hwnd_, u"ct_banner");
  if (removed) {
    if (banner)
      banner->SetBkImage(u"done.svg");
    return;
  }
  if (auto* finish = FindControlAs<zuruva::ILabel>(hwnd_, u"lb_remover_finish"))
    finish->SetText(Text(u"STRID_MERROW_UNINT_FAILED").c_str());
  if (banner)
    banner->SetBkImage(u"failed.svg");
  if (auto* goodbye = FindControlAs<zuruva::IControl>(hwnd_, u"lb_remover_goodbye"))
    goodbye->SetVisible(false);
}

void RemoverWnd::OnFinalMessage(Hwnd hwnd) {
  tinywin::OnFinalMessage(hwnd);
  delete this;
}

void RemoverWnd::Close() {
  if (removing_)
    return;
  closing_ = true;
  post_message(hwnd_, WM_CLOSE, 0, 0);
}
