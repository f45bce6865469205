#include "loginservice/pagewnd/web_view_window.h"

#include <algorithm>
#include <utility>

#include "loginservice/helpers/folder_pick.h"
#include "loginservice/helpers/service_helpers.h"
#include "loginservice/helpers/window_placement.h"
#include "platform/text/utf.h"
#include "platform/window/copy_data.h"
#include "platform/window/cursors.h"
#include "platform/window/input.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/screen.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "platform/window/window_app_id.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_timer.h"
#include "zuruva/core/events.h"
#include "zuruva/core/lang_table.h"
#include "zuruva/core/window.h"
#include "zuruva/core/window_icon_image.h"
#include "zuruva/core/window_messages.h"
#include "zuruva/include/zuruva_controls.h"

namespace nuv_page {
namespace {

using namespace vq::win;

int Scale(int value, int percent) { return static_cast<int>((static_cast<int64_t>(value) * percent + 50) / 100); }

}  // namespace

std::u16string QueryEscape(const std::u16string& text) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string out;
  for (const unsigned char byte : vq::text::to_utf8(text)) {
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                       byte == '-' || byte == '.' || byte == '_' || byte == '~';
    if (plain) {
      out += static_cast<char16_t>(byte);
    } else {
      out += u'%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

WebViewWindow::WebViewWindow(WebWndParams params, WebWindowEnv env)
    : params_(std::move(params)), env_(std::move(env)), bridge_(this, env_.services) {}

WebViewWindow::~WebViewWindow() = default;

bool WebViewWindow::CreateFromLayout(bool border) {
  uint32_t style = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  if (border)
    style |= WS_BORDER | WS_MINIMIZEBOX;
  const Hwnd hwnd =
      zuruva::CreateWindowFromXml(u"WebViewCtrl", u"WebViewCtrl.xml", this, Hwnd{}, u"WebViewCtrl", style, 0, nullptr);
  return static_cast<bool>(hwnd);
}

std::u16string WebViewWindow::CustomPageUrl(const CustomWndRequest& request, const std::u16string& language) {
  const auto escape = QueryEscape;
  std::u16string url = request.url + u"?appName=" + escape(request.appName);
  if (!request.appGroup.empty())
    url += u"&appGroup=" + escape(request.appGroup);
  url += request.urlAppend;
  url += u"&lang=" + escape(language);
  return url;
}

int WebViewWindow::GetWndClassName(WndClass* wndclass) {
  wndclass->style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  wndclass->class_name = ClassName();
  return 0;
}

zuruva::IControl* WebViewWindow::Find(const char16_t* name) const {
  if (!hwnd_)
    return nullptr;
  // The framework answers UIM_FINDCONTROL with the control's address.
  return reinterpret_cast<zuruva::IControl*>(  // NOLINT(performance-no-int-to-ptr)
      send_message(hwnd_, zuruva::UIM_FINDCONTROL, 0, reinterpret_cast<LParam>(name)));
}

int WebViewWindow::DpiPercent() const {
  int percent = 100;
  if (hwnd_)
    send_message(hwnd_, zuruva::UIM_GETDPISCALE, 0, reinterpret_cast<LParam>(&percent));
  return percent > 0 ? percent : 100;
}

void WebViewWindow::OnStartMessage(Hwnd hwnd) {
  tinywin::OnStartMessage(hwnd);
  child_ = (static_cast<uint32_t>(get_window_long_ptr(hwnd, GWL_STYLE)) & WS_CHILD) != 0;
  title_layout_ = Find(u"title_layout");
  if (title_layout_ != nullptr) {
    title_layout_->SetVisible(true);
    Rect caption{0, 0, 0, Scale(kTitleBarHeight, DpiPercent())};
    send_message(hwnd, zuruva::UIM_CAPTIONRECT, 1, reinterpret_cast<LParam>(&caption));
  }
  tab_box_ = dynamic_cast<zuruva::ITabBox*>(Find(u"tb_webview"));
  ApplyLanguageTexts();
  // The host embeds its page into this window: embedded before whoever made
  // the window has shown (mapped and sized) it, a fresh host's first page
  // stalls and never paints. A window kept hidden gets its view there too.
  SetViewState(kStateLoading);
  post_message(hwnd, kWmCreatePageView, 0, 0);
  if (env_.register_page_window)
    env_.register_page_window(hwnd, true);
  const auto close = [this](zuruva::_Msg*) { PostCloseToWindow(); };
  Bind(u"view_error_exit", zuruva::EVENT_CLICK, close);
  Bind(u"core_crash_exit", zuruva::EVENT_CLICK, close);
  Bind(u"core_crash_retry", zuruva::EVENT_CLICK, [this](zuruva::_Msg*) {
    if (view_)
      view_->Close();
    view_.reset();
    CreateOrNavigateView();
  });
  Bind(u"view_error_refresh", zuruva::EVENT_CLICK, [this](zuruva::_Msg*) { ReloadPage(); });
}

void WebViewWindow::OnFinalMessage(Hwnd hwnd) {
  if (env_.register_page_window)
    env_.register_page_window(hwnd, false);
  if (view_)
    view_->Close();
  view_.reset();
  title_layout_ = nullptr;
  tab_box_ = nullptr;
  tinywin::OnFinalMessage(hwnd);
}

void WebViewWindow::PostCloseToWindow() {
  Hwnd target = hwnd_;
  if (child_)
    target = get_parent(hwnd_);
  post_message(target, WM_CLOSE, 0, 0);
}

void WebViewWindow::ApplyLanguageTexts() {
  const std::u16string suffix = LanguageTextSuffix(params_.language);
  const auto text = [&suffix](const char16_t* id) {
    const std::u16string key = id + suffix;
    const char16_t* found = zuruva::GetLangString(key.c_str());
    return found != nullptr ? found : u"";
  };
  const auto set = [this](const char16_t* name, const char16_t* value) {
    if (auto* label = dynamic_cast<zuruva::ILabel*>(Find(name)))
      label->SetText(value);
  };
  set(u"lb_loading", text(u"STRID_LOADING"));
  set(u"lb_load_error", text(u"STRID_LOAD_ERROR"));
  if (Find(u"view_error_exit") != nullptr && Find(u"core_crash_exit") != nullptr) {
    set(u"view_error_exit", text(u"STRID_EXIT"));
    set(u"core_crash_exit", text(u"STRID_EXIT"));
  }
  set(u"view_error_refresh", text(u"STRID_REFRESH"));
  set(u"crashs", text(u"STRID_CRASH"));
  set(u"core_crash_retry", text(u"STRID_RELOAD"));
}

void WebViewWindow::CreateOrNavigateView() {
  if (view_) {
    view_->Navigate(url_);
    SetViewState(kStateLoading);
    return;
  }
  SetViewState(kStateLoading);
  if (url_.empty() || env_.views == nullptr)
    return;
  view_parent_ = hwnd_;
  view_ = env_.views->CreateView(view_parent_, url_, this);
}

void WebViewWindow::SetPageUrl(const std::u16string& url) {
  url_ = url;
  if (view_) {
    view_->Navigate(url);
    SetViewState(kStateLoading);
  }
}

void WebViewWindow::ShowWithUrl(const std::u16string& url) {
  if (!url.empty())
    SetPageUrl(url);
  if (hwnd_) {
    show_window(hwnd_, SW_SHOWNORMAL);
    set_foreground_window(hwnd_);
  }
  ApplyAppIdentity();
}

void WebViewWindow::ApplyAppIdentity() {
  if (!hwnd_ || !env_.app_identity)
    return;
  const AppIdentity identity = env_.app_identity(params_.appName);
  if (identity.icon_path.empty() || !zuruva::SetWindowIconFromFile(hwnd_, identity.icon_path))
    return;
  if (identity.cluster) {
    set_window_app_id(hwnd_, BuildAppModelId(params_.appName));
  } else if (!identity.model_id.empty()) {
    set_window_app_id(hwnd_, identity.model_id);
  }
}

void WebViewWindow::ReloadPage() {
  if (!view_)
    return;
  if (state_ != kStatePage)
    SetViewState(kStateLoading);
  view_->Refresh();
}

bool WebViewWindow::CallPageFunction(const std::u16string& name, const std::u16string& json) {
  return RunPageScript(name + u"(" + json + u")");
}

bool WebViewWindow::RunPageScript(const std::u16string& script, std::function<void()> on_lost) {
  if (!view_)
    return false;
  if (!view_->HostReachable()) {
    // Past the host's reconnect budget only a new view connects again: the
    // page is made anew, and until it is there nothing reaches it, so the
    // caller answers as for a page that is not ready.
    view_->Close();
    view_.reset();
    SetViewState(kStateLoading);
    post_message(hwnd_, kWmCreatePageView, 0, 0);
    return false;
  }
  view_->ExecScriptEx(script, true, std::move(on_lost));
  return true;
}

void WebViewWindow::ShowLocalView(int state, const char16_t* page) {
  if (view_)
    view_->ShowBrowser(false);
  state_ = state;
  if (tab_box_ != nullptr) {
    tab_box_->SelectItem(page);
    tab_box_->SetVisible(true);
  }
}

void WebViewWindow::SetViewState(int state) {
  if (state == state_)
    return;
  switch (state) {
    case kStatePage:
      if (view_) {
        view_->ShowBrowser(true);
        // A place sent while the host was still making the page's browser
        // may not have reached it.
        PlaceView();
      }
      state_ = state;
      if (tab_box_ != nullptr)
        tab_box_->SetVisible(false);
      break;
    case kStateLoading: ShowLocalView(state, u"view_loading"); break;
    case kStateError: ShowLocalView(state, u"view_error"); break;
    case kStateCrash: ShowLocalView(state, u"core_crash"); break;
    default: break;
  }
}

bool WebViewWindow::OnViewEvent(const ViewEvent& event) {
  const std::u16string& name = event.name;
  if (name == u"IPC_ViewHost_OnUrlChange") {
    url_ = event.texts[0];
  } else if (name == u"IPC_ViewHost_AppCmdInvoke") {
    bridge_.AppCmdInvoke(event.texts);
  } else if (name == u"IPC_ViewHost_OnRenderGone") {
    if (state_ != kStateCrash) {
      ShowLocalView(kStateCrash, u"core_crash");
      if (view_)
        view_->Close();
    }
  } else if (name == u"IPC_ViewHost_OnNewWindow3") {
    // Only web addresses reach the desktop's opener.
    if (IsWebUrl(event.texts[0]) && env_.services != nullptr)
      env_.services->OpenUrl(event.texts[0]);
  } else if (name == u"IPC_ViewHost_OnNavigateError") {
    if (!event.has_frame && event.error_code != -3 && state_ != kStateError)
      ShowLocalView(kStateError, u"view_error");
  } else if (name == u"IPC_ViewHost_OnDocumentComplete") {
  } else if (name == u"IPC_ViewHost_OnMainFrameLoadCompleted") {
    SetViewState(kStatePage);
  } else {
    return false;
  }
  return true;
}

LResult WebViewWindow::HandleMessage(uint32_t message, WParam wparam, LParam lparam, bool& handled) {
  switch (message) {
    case WM_SIZE:
      handled = false;
      if (wparam != SIZE_MINIMIZED)
        PlaceView();
      return 0;
    case WM_TIMER:
      if (wparam == kDragTimerId) {
        OnDragTimer();
        handled = true;
        return 0;
      }
      break;
    case WM_COPYDATA: {
      // A browser sign-in handed back by a second start of the service.
      const auto* copy = reinterpret_cast<const CopyDataStruct*>(lparam);  // NOLINT(performance-no-int-to-ptr)
      std::u16string text;
      const bool accepted =
          copy != nullptr && env_.services != nullptr &&
          env_.services->HandleBrowserCallback(
              copy->dw_data,
              std::string_view(static_cast<const char*>(copy->lp_data), copy->lp_data ? copy->cb_data : 0), NativeId(),
              &text);
      bridge_.OnBrowserCallback(accepted, text);
      handled = true;
      return accepted ? 1 : 0;
    }
    case kWmCreatePageView:
      // A state reached meanwhile (an error, a crash) stays.
      if (!view_ && state_ == kStateLoading) {
        CreateOrNavigateView();
        PlaceView();
      }
      handled = true;
      return 0;
    case kWmPageNotify:
      bridge_.OnPageNotify(wparam);
      handled = true;
      return 0;
    case WM_PAGE_DOWNLOAD_PROGRESS:
      bridge_.OnDownloadProgress(static_cast<int>(wparam), static_cast<int>(lparam));
      handled = true;
      return 0;
    default: break;
  }
  return tinywin::HandleMessage(message, wparam, lparam, handled);
}

void WebViewWindow::PlaceView() {
  if (!view_ || !hwnd_ || !is_window(hwnd_) || is_iconic(hwnd_))
    return;
  Rect client;
  get_client_rect(hwnd_, &client);
  if (title_layout_ != nullptr && title_layout_->IsVisible())
    client.top += Scale(title_layout_->GetHeight(), DpiPercent());
  view_->UpdatePosition(client.left, client.top, client.width(), client.height());
}

void WebViewWindow::OnDragTimer() {
  if (get_async_key_state(VK_LBUTTON) >= 0 && get_async_key_state(VK_RBUTTON) >= 0) {
    kill_timer(hwnd_, kDragTimerId);
    return;
  }
  Point cursor;
  get_cursor_pos(&cursor);
  const Hwnd target = child_ ? get_parent(hwnd_) : hwnd_;
  set_window_pos(target, Hwnd{}, cursor.x - drag_x_, cursor.y - drag_y_, 0, 0,
                 SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOSIZE);
}

void WebViewWindow::StartMove() {
  if (!hwnd_)
    return;
  Point cursor;
  get_cursor_pos(&cursor);
  Rect window;
  get_window_rect(hwnd_, &window);
  drag_x_ = cursor.x - window.left;
  drag_y_ = cursor.y - window.top;
  kill_timer(hwnd_, kDragTimerId);
  set_timer(hwnd_, kDragTimerId, 10, nullptr);
}

void WebViewWindow::StopMove() {
  if (hwnd_)
    kill_timer(hwnd_, kDragTimerId);
}

void WebViewWindow::ApplySize() {
  if (!hwnd_)
    return;
  const int percent = DpiPercent();
  int width = Scale(params_.width, percent);
  int height = Scale(params_.height, percent);
  // Pages ask for any size; the window never outgrows its work area.
  MonitorInfo info;
  if (get_monitor_info(monitor_from_window(hwnd_, MONITOR_DEFAULTTONEAREST), &info)) {
    width = std::clamp(width, 1, std::max(1, info.work.width()));
    height = std::clamp(height, 1, std::max(1, info.work.height()));
  }
  ResizeCentred(hwnd_, width, height);
}

void WebViewWindow::SetSize(int width, int height) {
  params_.width = width;
  params_.height = height;
  ApplySize();
}

void WebViewWindow::GetSize(int* width, int* height) const {
  *width = params_.width;
  *height = params_.height;
}

bool WebViewWindow::IsTopmost() const { return hwnd_ && IsTopmostWindow(hwnd_); }
bool WebViewWindow::IsVisible() const { return hwnd_ && is_window_visible(hwnd_); }
int64_t WebViewWindow::NativeId() const { return hwnd_ ? static_cast<int64_t>(native_window_id(hwnd_)) : 0; }

void WebViewWindow::Close() {
  if (hwnd_)
    post_message(hwnd_, WM_CLOSE, 0, 0);
}

void WebViewWindow::ShowDevTools() {
  if (view_)
    view_->ShowDevTools();
}

void WebViewWindow::SwitchVisible(bool visible) {
  if (!hwnd_)
    return;
  show_window(hwnd_, visible ? SW_SHOWNORMAL : SW_HIDE);
  if (visible)
    set_foreground_window(hwnd_);
}

bool WebViewWindow::OnExtraInvoke(const std::u16string&, const Json::Value&) { return false; }

}  // namespace nuv_page
