#include "setup/windows/setup_wnd.h"

#include "install/core/installer.h"
#include "install/core/setup_app.h"
#include "install/core/setup_messages.h"
#include "platform/desktop/modal_folder_pick.h"
#include "platform/desktop/web_address.h"
#include "platform/folders/folders.h"
#include "platform/process/process_finder.h"
#include "platform/text/utf.h"
#include "platform/text/wformat.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_centering.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_timer.h"
#include "setup/windows/setup_dialogs.h"
#include "zuruva.h"
#include "zuruva/core/window_icon_image.h"
#include "zuruva_find.h"

namespace {

using namespace vq::win;
using zuruva::EVENT_CLICK;
using zuruva::FindControlAs;

// WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_MINIMIZEBOX
constexpr uint32_t kWindowStyle = 0x86020000;
constexpr char16_t kIcon[] = u"..\\..\\image\\default\\app_icon.svg";
constexpr char16_t kStepSelected[] = u"./step_select.svg";
constexpr char16_t kStepUnselected[] = u"./step_unselect.svg";
constexpr const char16_t* kStepPages[] = {u"vb_setp1", u"vb_setp2", u"vb_setp3"};
constexpr const char16_t* kIndicators[] = {u"btn_current1", u"btn_current2", u"btn_current3"};

std::u16string Text(const char16_t* id) { return LoadLangString(id); }

const char16_t* ResultTextId(int code) {
  switch (code) {
    case kResultItemFailed: return u"STRID_MERROW_INST_ERROR_UNZIP";
    case kResultFolderFailed: return u"STRID_MERROW_INST_ERROR_CREATE_DIR";
    case kResultWriteFailed: return u"STRID_MERROW_INST_ERROR_WRITE_FILE";
    case kResultPayloadMissing: return u"STRID_MERROW_INST_ERROR_NO_EMBEDDED_FILE";
    case kResultPayloadEmpty: return u"STRID_MERROW_INST_ERROR_EMBEDDED_FILE";
    default: return nullptr;
  }
}

// The folder the chooser opens in: where the product would go now.
std::string ChooserStart(const std::string& install_folder) {
  const size_t slash = install_folder.find_last_of('/');
  return slash == std::string::npos || slash == 0 ? install_folder : install_folder.substr(0, slash);
}

}  // namespace

SetupWindowEnvironment ProcessSetupWindowEnvironment(int language, const vq::platform::SettingsStore& user_settings) {
  SetupWindowEnvironment env;
  env.language = language;
  env.hosts = ReadSetupLinkHosts(user_settings);
  env.open_url = vq::platform::open_web_address;
  env.pick_folder = [](Hwnd owner, const vq::platform::FolderPickRequest& request) {
    return vq::platform::pick_folder_modal(*vq::platform::make_desktop_folder_picker(), request, owner);
  };
  env.probe = MakeFileSystemProbe();
  env.is_running = [](const std::string& program) {
    std::map<int, std::string> running;
    return vq::platform::find_processes_by_path(program, running);
  };
  return env;
}

bool CreateSetupWindow(Installer& installer, SetupWindowEnvironment environment) {
  auto* window = new SetupWnd(installer, std::move(environment));
  if (zuruva::CreateWindowFromXml(kSetupSkinFolder, u"SetupWnd.xml", window, Hwnd{}, u"", kWindowStyle, 0, nullptr))
    return true;
  delete window;
  return false;
}

SetupWnd::SetupWnd(Installer& installer, SetupWindowEnvironment environment)
    : installer_(installer), env_(std::move(environment)), exit_code_(kExitClosed) {}

int SetupWnd::GetWndClassName(WndClass* wndclass) {
  wndclass->class_name = kSetupWindowClass;
  return 0;
}

void SetupWnd::OnStartMessage(Hwnd hwnd) {
  tinywin::OnStartMessage(hwnd);
  zuruva::SetWindowIconFromImage(hwnd, kIcon);
  set_window_text(hwnd, Text(u"STRID_MERROW_NAME").c_str());
  bottom_ = FindControlAs<zuruva::ITabBox>(hwnd, u"tb_bottom");
  animation_ = FindControlAs<zuruva::ITabBox>(hwnd, u"tb_animation");
  progress_ = FindControlAs<zuruva::IProgress>(hwnd, u"pg_insting");
  progress_text_ = FindControlAs<zuruva::ILabel>(hwnd, u"lb_insting");
  for (int i = 0; i < 3; ++i)
    indicators_[i] = FindControlAs<zuruva::IButton>(hwnd, kIndicators[i]);
  ShowFolder(installer_.GetInstallDir());
  installer_.SetWindow(hwnd);
  if (installer_.isLowerSetup()) {
    if (bottom_)
      bottom_->SelectItem(u"vb_noinst");
  } else if (installer_.IsUpdateInstall()) {
    installer_.runInstaller();  // an update asks nothing
  } else if (bottom_) {
    bottom_->SelectItem(u"vb_inst");
  }
  set_timer(hwnd, kAnimationTimer, kAnimationMs, nullptr);
  center_window(hwnd);
  show_window(hwnd, SW_SHOW);
  BindHandlers();
}

void SetupWnd::BindHandlers() {
  Bind(u"btn_inst_close", EVENT_CLICK, [this](zuruva::_Msg*) { OnCloseClicked(); });
  Bind(u"btn_instexit", EVENT_CLICK, [this](zuruva::_Msg*) { Close(kExitRefused); });
  Bind(u"btn_inst", EVENT_CLICK, [this](zuruva::_Msg*) { StartIfAgreed(); });
  Bind(u"btn_browse", EVENT_CLICK, [this](zuruva::_Msg*) { ValidateFolder(); });
  Bind(u"btn_use_agreement", EVENT_CLICK, [this](zuruva::_Msg*) {
    if (env_.open_url)
      env_.open_url(LicenceUrl(env_.hosts, env_.language));
  });
  Bind(u"btn_privacy", EVENT_CLICK, [this](zuruva::_Msg*) {
    if (env_.open_url)
      env_.open_url(PrivacyUrl(env_.hosts, env_.language));
  });
  // A big step picture moves on to the next step; an indicator shows its own.
  const char16_t* steps[] = {u"btn_step1", u"btn_step2", u"btn_step3"};
  for (int i = 0; i < 3; ++i) {
    Bind(steps[i], EVENT_CLICK, [this, i](zuruva::_Msg*) { ShowStep((i + 1) % 3 + 1); });
    Bind(kIndicators[i], EVENT_CLICK, [this, i](zuruva::_Msg*) { ShowStep(i + 1); });
  }
}

LResult SetupWnd::HandleMessage(uint32_t message, WParam wparam, LParam lparam, bool& handled) {
  switch (message) {
    case WM_CLOSE:
      // The window manager's close asks as the close button does.
      if (!closing_) {
        handled = true;
        OnCloseClicked();
      }
      return 0;
    case WM_DESTROY:
      installer_.SetWindow(Hwnd{});
      post_quit_message(exit_code_);
      return 0;
    case WM_TIMER:
      if (wparam == kTipsTimer) {
        HideTips();
      } else if (wparam == kAnimationTimer && animation_) {
        const int shown = animation_->GetCurSel();
        SetStepIndicator(shown + 2 > 3 ? shown - 1 : shown + 2);
        animation_->SelectItem(kStepPages[(shown + 1) % 3]);
      }
      return 0;
    case WM_SETUP_PROGRESS:
      if (progress_) {
        progress_->SetMax(100);
        progress_->SetValue(static_cast<double>(lparam));
      }
      if (progress_text_)
        progress_text_->SetText(
            vq::text::wformat(Text(u"STRID_MERROW_INSTING").c_str(), static_cast<int>(lparam)).c_str());
      return 0;
    case WM_SETUP_RESULT: OnSetupResult(static_cast<int>(lparam)); return 0;
    default: return 0;
  }
}

void SetupWnd::OnFinalMessage(Hwnd hwnd) {
  tinywin::OnFinalMessage(hwnd);
  delete this;
}

void SetupWnd::OnCloseClicked() {
  if (bottom_ && bottom_->GetCurSel() == 1) {  // vb_noinst
    Close(kExitRefused);
    return;
  }
  if (auto* button = FindControlAs<zuruva::IControl>(hwnd_, u"btn_inst_close"); button && !button->IsEnabled())
    return;  // installing: nothing may stop the worker half-way
  if (RetainWnd::Show(hwnd_) == 1)
    StartIfAgreed();
  else
    Close(kExitClosed);
}

void SetupWnd::OnSetupResult(int code) {
  if (code > kResultPayloadEmpty || code < kResultStarted)
    return;
  auto* close = FindControlAs<zuruva::IControl>(hwnd_, u"btn_inst_close");
  switch (code) {
    case kResultStarted:
      retry_ = false;
      pending_final_ = -1;
      HideTips();  // it floats over whatever page is shown
      if (bottom_)
        bottom_->SelectItem(u"vb_insting");
      if (close)
        close->SetEnabled(false);
      return;
    case kResultFinished:
    case kResultFailed:
      if (open_messages_ > 0)
        pending_final_ = code;  // after the message the user is reading
      else
        FinishRun(code);
      return;
    case kResultUninstallKeyFailed:
    case kResultAppPathsFailed: return;  // the installation goes on
    default: ShowResult(code); return;
  }
}

void SetupWnd::FinishRun(int code) {
  pending_final_ = -1;
  if (code == kResultFinished) {
    Close(kExitInstalled);
    return;
  }
  if (!retry_) {
    Close(kExitFailed);
    return;
  }
  retry_ = false;
  if (bottom_)
    bottom_->SelectItem(u"vb_inst");
  if (auto* close = FindControlAs<zuruva::IControl>(hwnd_, u"btn_inst_close"))
    close->SetEnabled(true);
}

void SetupWnd::ShowResult(int code) {
  const char16_t* id = ResultTextId(code);
  if (id == nullptr)
    return;
  if (code == kResultFolderFailed || code == kResultWriteFailed)
    retry_ = true;
  ++open_messages_;
  MessageWnd::Show({u"", Text(id), u"", Text(u"STRID_MERROW_KNOWN"), true, hwnd_});
  --open_messages_;
  if (open_messages_ == 0 && pending_final_ >= 0)
    FinishRun(pending_final_);
}

void SetupWnd::StartIfAgreed() {
  auto* agree = FindControlAs<zuruva::ICheckBox>(hwnd_, u"cb_agree");
  if (agree && !agree->IsSelected()) {
    ShowTips(u"STRID_MERROW_TIPS_USER_AGREE");
    return;
  }
  if (env_.is_running && env_.is_running(installer_.GetInstalledMainExePath())) {
    // The install steps stop it; the user says whether now is the time.
    ++open_messages_;
    const int answer = MessageWnd::Show({u"", Text(u"STRID_MERROW_RUNNING_TIPS"), Text(u"STRID_MERROW_LATER"),
                                         Text(u"STRID_MERROW_CONTINUE"), true, hwnd_});
    --open_messages_;
    if (answer != kDialogOk)
      return;
  }
  installer_.runInstaller();
}

void SetupWnd::ShowTips(const char16_t* text_id) {
  if (auto* text = FindControlAs<zuruva::ILabel>(hwnd_, u"lb_tips"))
    text->SetText(Text(text_id).c_str());
  if (auto* tips = FindControlAs<zuruva::IControl>(hwnd_, u"bx_tips"))
    tips->SetVisible(true);
  set_timer(hwnd_, kTipsTimer, kTipsMs, nullptr);
}

void SetupWnd::HideTips() {
  kill_timer(hwnd_, kTipsTimer);
  if (auto* tips = FindControlAs<zuruva::IControl>(hwnd_, u"bx_tips"))
    tips->SetVisible(false);
}

void SetupWnd::SetStepIndicator(int n) {
  for (int i = 0; i < 3; ++i) {
    if (indicators_[i])
      indicators_[i]->SetBkImage(i + 1 == n ? kStepSelected : kStepUnselected);
  }
}

void SetupWnd::ShowStep(int n) {
  set_timer(hwnd_, kAnimationTimer, kAnimationMs, nullptr);  // a new period
  if (animation_)
    animation_->SelectItem(kStepPages[n - 1]);
  SetStepIndicator(n);
}

void SetupWnd::ValidateFolder() {
  if (!env_.pick_folder)
    return;
  const vq::platform::FolderPickRequest request{vq::text::to_utf8(Text(u"STRID_MERROW_SELECT_FOLDER")),
                                                ChooserStart(installer_.GetInstallDir()), ""};
  const vq::platform::FolderPickResult chosen = env_.pick_folder(hwnd_, request);
  if (chosen.status == vq::platform::FolderPickStatus::unavailable) {
    // A click that shows nothing would look broken; the folder shown stays.
    ++open_messages_;
    MessageWnd::Show({u"", Text(u"STRID_MERROW_NO_FOLDER_CHOOSER"), u"", Text(u"STRID_MERROW_KNOWN"), true, hwnd_});
    --open_messages_;
    return;
  }
  if (chosen.status != vq::platform::FolderPickStatus::chosen || chosen.folder.empty())
    return;
  const FolderVerdict verdict = env_.probe ? CheckInstallFolder(*env_.probe, chosen.folder) : FolderVerdict::kInvalid;
  if (verdict != FolderVerdict::kUsable) {
    ShowTips(FolderVerdictTip(verdict));
    return;
  }
  const std::string folder = vq::platform::join_path(chosen.folder, "Vaultiq");
  installer_.SetInstallDir(folder);
  ShowFolder(folder);
}

void SetupWnd::ShowFolder(const std::string& folder) {
  if (auto* label = FindControlAs<zuruva::ILabel>(hwnd_, u"lb_folder")) {
    const std::u16string text = vq::text::from_utf8(folder);
    label->SetText(text.c_str());
    label->SetToolTipText(text.c_str());
  }
}

void SetupWnd::Close(int exit_code) {
  exit_code_ = exit_code;
  closing_ = true;
  post_message(hwnd_, WM_CLOSE, 0, 0);
}
