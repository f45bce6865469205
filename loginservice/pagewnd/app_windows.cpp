#include "loginservice/pagewnd/app_windows.h"

#include <utility>

#include "loginservice/helpers/window_placement.h"
#include "platform/window/screen.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"

namespace nuv_page {
namespace {

using namespace vq::win;

WndRequest AsWndRequest(const CustomWndRequest& request) {
  WndRequest out;
  out.hWnd = request.hWnd;
  out.topmost = request.topmost;
  out.wndTitle = request.wndTitle;
  out.urlAppend = request.urlAppend;
  out.traceID = request.traceID;
  out.appName = request.appName;
  out.appGroup = request.appGroup;
  out.width = request.width;
  out.height = request.height;
  return out;
}

WebWndParams ParamsOf(const WndRequest& request, const std::u16string& func_name, const std::u16string& language) {
  WebWndParams params;
  params.width = request.width;
  params.height = request.height;
  params.appName = request.appName;
  params.appGroup = request.appGroup;
  params.title = request.wndTitle;
  params.language = language.empty() ? u"en" : language;
  params.funcName = func_name;
  return params;
}

}  // namespace

AppPageWindow::AppPageWindow(const WndRequest& request, const std::u16string& func_name, const std::u16string& language,
                             WebWindowEnv env, PageWindowManagers* managers)
    : WebViewWindow(ParamsOf(request, func_name, language), std::move(env)),
      managers_(managers),
      owner_(request.hWnd) {}

void AppPageWindow::OnStartMessage(Hwnd hwnd) {
  WebViewWindow::OnStartMessage(hwnd);
  const int percent = DpiPercent();
  const int width = static_cast<int>((static_cast<int64_t>(params_.width) * percent + 50) / 100);
  const int height = static_cast<int>((static_cast<int64_t>(params_.height) * percent + 50) / 100);
  move_window(hwnd, 0, 0, width, height, false);
  // An owner is a window of another process, named by its server id: the
  // window stays above it and is centred on it; without one, in the work
  // area of its monitor.
  MonitorInfo info;
  if (get_monitor_info(monitor_from_window(hwnd, MONITOR_DEFAULTTONEAREST), &info)) {
    Rect over = info.work;
    const auto owner = static_cast<uint64_t>(owner_);
    if (owner == 0 || !native_window_rect(owner, &over) || !set_native_owner(hwnd, owner))
      over = info.work;
    const Rect place = CentredInWorkArea(width, height, over, info.work);
    move_window(hwnd, place.left, place.top, place.width(), place.height(), false);
  }
  ApplyAppIdentity();
  set_window_text(hwnd, params_.title.c_str());
}

void AppPageWindow::OnFinalMessage(Hwnd hwnd) {
  RemoveFromManager(hwnd);
  WebViewWindow::OnFinalMessage(hwnd);
  delete this;
}

NuvCustomWnd::NuvCustomWnd(const CustomWndRequest& request, const std::u16string& language, WebWindowEnv env,
                           PageWindowManagers* managers)
    : AppPageWindow(AsWndRequest(request), request.functionName, language, std::move(env), managers) {}

bool NuvCustomWnd::CreateWithPageUrl(const CustomWndRequest& request) {
  SetPageUrl(CustomPageUrl(request, params_.language));
  return CreateFromLayout(false);
}

}  // namespace nuv_page
