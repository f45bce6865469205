#include "loginservice/pagewnd/webarbor_page_view.h"

#include <utility>

#include "pagehost/ipc_catalogue.h"

namespace nuv_page {
namespace {

namespace ipc = pagehost::ipc;
using YY::Base::Memory::RefPtr;

class WebarborPageView final : public PageView, public Webarbor::WebViewDelegate {
 public:
  explicit WebarborPageView(WebViewWindow* window) : window_(window) {}
  ~WebarborPageView() override { Close(); }

  bool Create(Webarbor::WebViewManger* manager, vq::win::Hwnd parent, const std::u16string& url) {
    return manager->CreateView(parent, url, 0, this, &view_) >= 0 && view_;
  }

  void Navigate(const std::u16string& url) override {
    if (view_)
      view_->Navigate(url);
  }
  void ExecScriptEx(const std::u16string& script, bool flag) override {
    if (view_)
      view_->ExecScriptEx(script, flag);
  }
  void Refresh() override {
    if (view_)
      view_->Refresh();
  }
  void ShowBrowser(bool show) override {
    if (view_)
      view_->ShowBrowser(show);
  }
  void ShowDevTools() override {
    if (view_)
      view_->ShowDevTools();
  }
  void UpdatePosition(int32_t x, int32_t y, int32_t width, int32_t height) override {
    if (view_)
      view_->UpdatePosition(x, y, width, height);
  }
  void Close() override {
    if (RefPtr<Webarbor::WebView> view = std::move(view_))
      view->Close();
  }

  void OnViewClosed(Webarbor::WebView*) override { view_ = nullptr; }
  bool OnIpcMessage(Webarbor::WebView*, const Webarbor::Ipc::IpcReceivedMessage& message,
                    YY::Base::HRESULT& result) override {
    ViewEvent event;
    if (!DecodeViewEvent(message, &event) || !window_->OnViewEvent(event))
      return false;
    result = 0;
    return true;
  }

 private:
  WebViewWindow* window_;
  RefPtr<Webarbor::WebView> view_;
};

}  // namespace

bool DecodeViewEvent(const Webarbor::Ipc::IpcReceivedMessage& message, ViewEvent* out) {
  namespace wipc = Webarbor::Ipc;
  const wipc::IpcItemCursor after_id = wipc::NextIpcItem(message.arguments);
  out->name = std::u16string(message.name.begin(), message.name.end());
  if (message.name == ipc::IPC_ViewHost_OnUrlChange::kName) {
    out->texts[0] = wipc::IpcReadWideText(after_id).ToString();
  } else if (message.name == ipc::IPC_ViewHost_AppCmdInvoke::kName) {
    wipc::AppCmdInvokeArgs args;
    if (!wipc::ReadAppCmdInvokeArgs(after_id, &args))
      return false;
    for (int i = 0; i < 4; ++i)
      out->texts[i] = args.texts[i].ToString();
  } else if (message.name == ipc::IPC_ViewHost_OnNewWindow3::kName) {
    wipc::NewWindow3Args args;
    if (!wipc::ReadNewWindow3Args(after_id, &args))
      return false;
    out->texts[0] = args.url.ToString();
  } else if (message.name == ipc::IPC_ViewHost_OnNavigateError::kName) {
    wipc::NavigateErrorArgs args;
    if (!wipc::ReadNavigateErrorArgs(after_id, &args))
      return false;
    out->has_frame = args.frame.length != 0;
    out->error_code = static_cast<int32_t>(args.status);
  } else if (message.name != ipc::IPC_ViewHost_OnRenderGone::kName &&
             message.name != ipc::IPC_ViewHost_OnDocumentComplete::kName &&
             message.name != ipc::IPC_ViewHost_OnMainFrameLoadCompleted::kName) {
    return false;
  }
  return true;
}

std::unique_ptr<PageView> WebarborViewFactory::CreateView(vq::win::Hwnd parent, const std::u16string& url,
                                                          WebViewWindow* window) {
  const RefPtr<Webarbor::WebViewManger> manager = manager_ ? manager_() : nullptr;
  if (!manager)
    return nullptr;
  auto view = std::make_unique<WebarborPageView>(window);
  if (!view->Create(manager.Get(), parent, url))
    return nullptr;
  return view;
}

}  // namespace nuv_page
