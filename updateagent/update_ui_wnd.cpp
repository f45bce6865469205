#include "updateagent/update_ui_wnd.h"

#include <algorithm>

#include "common/system_utils.h"
#include "platform/desktop/web_address.h"
#include "platform/folders/folders.h"
#include "platform/text/utf.h"
#include "platform/text/wformat.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/screen.h"
#include "platform/window/window.h"
#include "platform/window/window_centering.h"
#include "platform/window/window_styles.h"
#include "updateagent/exe_update_server.h"
#include "updateagent/network_module.h"
#include "zuruva.h"
#include "zuruva/controls/scroll_bar.h"
#include "zuruva/controls/scrollable_box_base.h"
#include "zuruva/core/window_icon_image.h"
#include "zuruva_find.h"

using update_interface_helper::UpdateTaskInfo;
using vq::text::equals_ignore_case;

namespace {

using namespace vq::win;
using zuruva::FindControlAs;

constexpr uint32_t kWindowStyle = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER | WS_SYSMENU;
constexpr const char16_t* kThemes[] = {u"hyacinthine", u"glossyblack", u"springgreen"};

struct ThemedControl {
  const char16_t* control;
  const char16_t* suffix;
};
constexpr ThemedControl kThemedControls[] = {
    {u"vb_bk", u"bk"},
    {u"lb_app_name", u"title"},
    {u"btn_option", u"btn_option"},
    {u"btn_close", u"btn_close"},
    {u"lb_main_content", u"main_content"},
    {u"lb_sub_content", u"sub_content"},
    {u"pg_checking", u"progress"},
    {u"btn_failed_known", u"btn"},
    {u"vb_des", u"des_bk"},
    {u"lb_desc_text", u"des"},
    {u"btn_des_update", u"btn"},
    {u"btn_update", u"btn"},
    {u"btn_known", u"btn"},
};

bool FileExists(const std::u16string& path) {
  return !path.empty() && vq::platform::is_regular_file(vq::text::to_utf8(path));
}

}  // namespace

struct UpdateWindowTexts {
  const char16_t* title;
  const char16_t* checking;
  const char16_t* progress;  // %d: percent
  const char16_t* updating;
  const char16_t* check_failed;
  const char16_t* update_failed;
  const char16_t* failure_sub;
  const char16_t* download;
  const char16_t* new_version;
  const char16_t* new_version_sub;  // %s: version
  const char16_t* up_to_date;
  const char16_t* up_to_date_sub;  // %s: version
  const char16_t* known_id;
  const char16_t* update_id;
};

namespace {

const UpdateWindowTexts* TextsOf(int language);

}  // namespace

UpdateWindowEnvironment ProcessUpdateWindowEnvironment() { return {vq::platform::open_web_address}; }

std::u16string DescriptionText(const std::vector<std::u16string>& lines) {
  std::u16string text;
  for (size_t i = 0; i < lines.size() && i < kMaxDescLines; ++i) {
    if (i > 0)
      text += u'\n';
    text += std::u16string_view(lines[i]).substr(0, kMaxDescLineChars);
  }
  return text;
}

OrvUpdateUIWnd::OrvUpdateUIWnd(UpdateTaskInfo task, ExeUpdateServer* server, UpdateWindowEnvironment env)
    : task_(std::move(task)), server_(server), env_(std::move(env)) {
  if (!task_.international)
    task_.ui_language = u"zh-cn";
}

OrvUpdateUIWnd::~OrvUpdateUIWnd() {
  if (server_)
    server_->RemoveTask(task_);
  if (task_.event_callback && close_state_ == 0)
    task_.event_callback(task_.task_id, u"cancel");
}

Hwnd OrvUpdateUIWnd::Create() {
  return zuruva::CreateWindowFromXml(kUpdateSkinFolder, u"UpdateWnd.xml", this, Hwnd{}, u"", kWindowStyle, 0, nullptr);
}

int OrvUpdateUIWnd::GetWndClassName(WndClass* wndclass) {
  wndclass->class_name = kUpdateWindowClass;
  return 0;
}

const UpdateWindowTexts& OrvUpdateUIWnd::LanguageTexts() const {
  if (equals_ignore_case(task_.ui_language, u"ru"))
    return *TextsOf(1);
  if (equals_ignore_case(task_.ui_language, u"zh-cn"))
    return *TextsOf(2);
  return *TextsOf(0);
}

void OrvUpdateUIWnd::OnStartMessage(Hwnd hwnd) {
  tinywin::OnStartMessage(hwnd);
  // The calling program's icon is the window's.
  if (FileExists(task_.icon_path))
    zuruva::SetWindowIconFromFile(hwnd, task_.icon_path);
  PlaceWindow();
  ApplyTheme();
  const UpdateWindowTexts& texts = LanguageTexts();
  set_window_text(hwnd, texts.title);
  if (auto* icon = FindControlAs<zuruva::IControl>(hwnd, u"cl_icon"); icon && FileExists(task_.icon_path))
    icon->SetBkImage(task_.icon_path.c_str());
  if (auto* name = FindControlAs<zuruva::ILabel>(hwnd, u"lb_app_name"); name && !task_.display_name.empty())
    name->SetText(task_.display_name.c_str());
  if (auto* option = FindControlAs<zuruva::IControl>(hwnd, u"btn_option"))
    option->SetVisible(false);
  SetMainTexts(texts.checking, vq::text::wformat(texts.progress, 0));
  auto* failed_known = FindControlAs<zuruva::ILabel>(hwnd, u"btn_failed_known");
  auto* known = FindControlAs<zuruva::ILabel>(hwnd, u"btn_known");
  if (failed_known && known) {
    failed_known->SetTextId(texts.known_id);
    known->SetTextId(texts.known_id);
  }
  auto* des_update = FindControlAs<zuruva::ILabel>(hwnd, u"btn_des_update");
  auto* update = FindControlAs<zuruva::ILabel>(hwnd, u"btn_update");
  if (des_update && update) {
    des_update->SetTextId(texts.update_id);
    update->SetTextId(texts.update_id);
  }
  using zuruva::EVENT_CLICK;
  Bind(u"btn_option", EVENT_CLICK, [this](zuruva::_Msg*) { ShowOptionMenu(); });
  Bind(u"btn_close", EVENT_CLICK, [this](zuruva::_Msg*) { CloseByButton(); });
  Bind(u"btn_known", EVENT_CLICK, [this](zuruva::_Msg*) { CloseByButton(); });
  Bind(u"btn_failed_known", EVENT_CLICK, [this](zuruva::_Msg*) {
    const std::string page = vq::text::to_utf8(task_.download_page_url);
    if (!page.empty() && vq::platform::is_web_address(page) && env_.open_url)
      env_.open_url(page);
    CloseByButton();
  });
  const auto download = [this](zuruva::_Msg*) {
    if (!StartDownload())
      ShowUpdateFailed();
  };
  Bind(u"btn_des_update", EVENT_CLICK, download);
  Bind(u"btn_update", EVENT_CLICK, download);
  show_window(hwnd, task_.silent == 0 ? SW_SHOW : SW_HIDE);
}

LResult OrvUpdateUIWnd::HandleMessage(uint32_t message, WParam, LParam, bool&) {
  if (message == WM_SIZE)
    PlaceWindow();
  return 0;
}

void OrvUpdateUIWnd::OnFinalMessage(Hwnd hwnd) {
  if (server_)
    server_->ForgetWindow(task_);
  tinywin::OnFinalMessage(hwnd);
  delete this;
}

void OrvUpdateUIWnd::PlaceWindow() {
  if (!is_window(hwnd_))
    return;
  if (task_.window_position == kPlaceCentred) {
    center_window(hwnd_);
  } else {
    MonitorInfo info;
    Rect rect;
    if (get_monitor_info(monitor_from_point(Point{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info) &&
        get_window_rect(hwnd_, &rect)) {
      set_window_pos(hwnd_, Hwnd{}, info.work.right - kCornerGap - rect.width(),
                     info.work.bottom - kCornerGap - rect.height(), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  if (is_window_visible(hwnd_))
    ForceForegroundWindow(hwnd_);
}

void OrvUpdateUIWnd::ApplyTheme() {
  const std::u16string& theme = task_.theme_name;
  if (std::find(std::begin(kThemes), std::end(kThemes), theme) == std::end(kThemes))
    return;
  for (const ThemedControl& themed : kThemedControls) {
    if (auto* control = FindControlAs<zuruva::IControl>(hwnd_, themed.control))
      control->ApplyTheme((theme + u"_" + themed.suffix).c_str());
  }
  if (auto* list = dynamic_cast<zuruva::ScrollableBoxBase*>(FindControlAs<zuruva::IControl>(hwnd_, u"vb_des"))) {
    if (zuruva::ScrollBar* bar = list->GetVerticalScrollBar())
      bar->ApplyTheme((theme + u"_vscrollbar").c_str());
  }
  const std::u16string shadow = theme + u"_shadow";
  send_message(hwnd_, zuruva::UIM_SHADOWTHEME, 1, reinterpret_cast<LParam>(shadow.c_str()));
}

void OrvUpdateUIWnd::SetMainTexts(const char16_t* main, const std::u16string& sub) {
  if (auto* label = FindControlAs<zuruva::ILabel>(hwnd_, u"lb_main_content"))
    label->SetText(main);
  if (auto* label = FindControlAs<zuruva::ILabel>(hwnd_, u"lb_sub_content"))
    label->SetText(sub.c_str());
}

void OrvUpdateUIWnd::SelectPage(const char16_t* page) {
  if (auto* tab = FindControlAs<zuruva::ITabBox>(hwnd_, u"tb_update"))
    tab->SelectItem(page);
}

void OrvUpdateUIWnd::ShowChecking(int percent) {
  SelectPage(u"v_checking");
  if (auto* progress = FindControlAs<zuruva::IProgress>(hwnd_, u"pg_checking"))
    progress->SetValue(percent);
  const UpdateWindowTexts& texts = LanguageTexts();
  SetMainTexts(texts.checking, vq::text::wformat(texts.progress, percent));
}

void OrvUpdateUIWnd::ShowUpdating(int percent) {
  if (auto* progress = FindControlAs<zuruva::IProgress>(hwnd_, u"pg_checking"))
    progress->SetValue(percent);
  SelectPage(u"v_checking");
  const UpdateWindowTexts& texts = LanguageTexts();
  SetMainTexts(texts.updating, vq::text::wformat(texts.progress, percent));
}

bool OrvUpdateUIWnd::ShowCheckFailed() { return ShowFailed(LanguageTexts().check_failed); }
bool OrvUpdateUIWnd::ShowUpdateFailed() { return ShowFailed(LanguageTexts().update_failed); }

bool OrvUpdateUIWnd::ShowFailed(const char16_t* main) {
  std::u16string picture;
  if (!task_.theme_name.empty())
    picture = u"./" + task_.theme_name + u"_error.png";
  else if (!task_.skin_package.empty())
    picture = u"./error.png";
  if (auto* icon = FindControlAs<zuruva::IControl>(hwnd_, u"cl_icon"))
    icon->SetBkImage(picture.c_str());
  const UpdateWindowTexts& texts = LanguageTexts();
  SetMainTexts(main, texts.failure_sub);
  SelectPage(u"v_failed");
  if (!task_.download_page_url.empty()) {
    if (auto* button = FindControlAs<zuruva::ILabel>(hwnd_, u"btn_failed_known"))
      button->SetText(texts.download);
  }
  if (is_window_visible(hwnd_)) {
    ForceForegroundWindow(hwnd_);
    return true;
  }
  post_message(hwnd_, WM_CLOSE, 1, 0);
  return false;
}

bool OrvUpdateUIWnd::ShowAnswer(UpdateTaskInfo answered) {
  task_ = std::move(answered);
  if (!task_.international)
    task_.ui_language = u"zh-cn";
  const UpdateWindowTexts& texts = LanguageTexts();
  if (!task_.download_url.empty()) {
    UpdateTaskInfo report = task_;
    report.action = u"cli_pkg_get_url";
    NetworkModule::ReportInstFinish(report);
    if (!is_window_visible(hwnd_)) {
      if (task_.answer_is_force == 0)
        show_window(hwnd_, SW_SHOW);
      else
        StartDownload();  // a forced update goes on unseen
    }
    SetMainTexts(texts.new_version, vq::text::wformat(texts.new_version_sub, task_.answer_version));
    auto* desc = FindControlAs<zuruva::ILabel>(hwnd_, u"lb_desc_text");
    if (task_.version_desc.empty() || desc == nullptr) {
      SelectPage(u"v_checkok");
    } else {
      SelectPage(u"v_checkok_des");
      desc->SetText(DescriptionText(task_.version_desc).c_str());
    }
  } else {
    SelectPage(u"v_checkno");
    SetMainTexts(
        texts.up_to_date,
        vq::text::wformat(texts.up_to_date_sub, task_.plug_version.empty() ? task_.app_version : task_.plug_version));
  }
  if (!is_window_visible(hwnd_))
    return false;
  ForceForegroundWindow(hwnd_);
  return true;
}

bool OrvUpdateUIWnd::StartDownload() {
  // One download a task: a second click (a double click) finds the buttons
  // off, and they stay off until the task ends, which closes the window or
  // shows the failure page.
  if (download_started_)
    return true;
  download_started_ = true;
  for (const char16_t* name : {u"btn_update", u"btn_des_update"}) {
    if (auto* button = FindControlAs<zuruva::IControl>(hwnd_, name))
      button->SetEnabled(false);
  }
  return server_ != nullptr && server_->StartDownload(task_);
}

void OrvUpdateUIWnd::CloseByButton() {
  auto* tab = FindControlAs<zuruva::ITabBox>(hwnd_, u"tb_update");
  close_state_ = tab != nullptr && tab->GetCurSel() != 0 ? 0 : -1;
  post_message(hwnd_, WM_CLOSE, 1, 0);
}

void OrvUpdateUIWnd::ShowOptionMenu() {
  auto* option = FindControlAs<zuruva::IControl>(hwnd_, u"btn_option");
  if (option == nullptr)
    return;
  zuruva::Rect rect;
  option->GetPos(&rect, true);
  Point corner{rect.left, rect.bottom};
  client_to_screen(hwnd_, &corner);
  zuruva::IMenuBox* menu = zuruva::CreateMenu(u"menu\\", u"option_menu_white.xml", nullptr, hwnd_);
  const char16_t* chosen = zuruva::TrackMenu(menu, 0, corner.x, corner.y, hwnd_, 0);
  if (chosen != nullptr && std::u16string_view(chosen) == u"menu_no_prompts")
    no_reminder_ = true;
}

namespace {

// The window's texts: English (and any other language), Russian, Chinese.
const UpdateWindowTexts kTexts[] = {
    {u"Check updates", u"Checking for updates", u"Progress: %d%%, please wait...", u"Updating",
     u"Check for updates failed", u"Update failed", u"Check network or download update manually", u"Download",
     u"New version available", u"Upgrade to %s ", u"You are using the latest version", u"Current version: %s ",
     u"STRID_UPDATE_KNOWN", u"STRID_UPDATE_OK"},
    {u"Проверить обновления", u"Проверка обновлений", u"Прогресс: %d%%, подождите...", u"Выполняется обновление",
     u"Проверка обновлений не удалась", u"Обновление не удалось", u"Проверьте сеть или скачайте вручную ", u"Скачать",
     u"Доступна новая версия", u"Обновиться до версии %s", u"У вас актуальная версия", u"Текущая версия: %s",
     u"STRID_UPDATE_KNOWN_RU", u"STRID_UPDATE_OK_RU"},
    {u"检查更新", u"正在检查升级", u"进度%d%%, 请稍候...", u"版本升级中", u"检查升级失败", u"版本升级失败",
     u"建议您检查网络稍后再试, 或手动下载升级", u"前往下载", u"发现新版本", u"您可以升级到%s", u"已经是最新版本",
     u"当前版本%s", u"STRID_UPDATE_KNOWN_CN", u"STRID_UPDATE_OK_CN"},
};

const UpdateWindowTexts* TextsOf(int language) { return &kTexts[language]; }

}  // namespace
