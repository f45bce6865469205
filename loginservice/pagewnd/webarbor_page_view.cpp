#include "loginservice/pagewnd/webarbor_page_view.h"

#include <utility>

namespace nuv_page {
namespace {

using YY::Base::Memory::RefPtr;

class WebarborPageView final : public PageView, public Webarbor::WebViewDelegate {
 public:
  explicit WebarborPageView(WebViewWindow* window) : window_(window) {}
  ~WebarborPageView() override { Close(); }

  bool Create(Webarbor::WebViewManger* manager, vq::win::Hwnd parent, const std::u16string& url) {
    manager_ = YY::Base::Memory::WeakPtr<Webarbor::WebViewManger>(manager);
    return manager->CreateView(parent, url, 0, this, &view_) >= 0 && view_;
  }

  void Navigate(const std::u16string& url) override {
    if (view_)
      view_->Navigate(url);
  }
  void ExecScriptEx(const std::u16string& script, bool flag, std::function<void()> on_lost = {}) override {
    if (view_)
      view_->ExecScriptEx(script, flag, std::move(on_lost));
    else if (on_lost)  // closed: the script goes nowhere
      (void)YY::Base::Threading::TaskRunner::PostTaskFromOtherThread(YY::Base::Threading::TaskRunner::GetCurrent(),
                                                                     std::move(on_lost));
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

  bool HostReachable() const override {
    const RefPtr<Webarbor::WebViewManger> manager = manager_.Lock();
    return view_ && manager && manager->IsInitialized() && !manager->IsHostLost();
  }

  void OnViewClosed(Webarbor::WebView*) override { view_ = nullptr; }
  bool OnIpcMessage(Webarbor::WebView*, const Webarbor::Ipc::IpcReceivedMessage& message,
                    YY::Base::HRESULT& result) override {
    ViewEvent event;
    if (!Webarbor::DecodeViewEvent(message, &event) || !window_->OnViewEvent(event))
      return false;
    result = 0;
    return true;
  }

 private:
  WebViewWindow* window_;
  RefPtr<Webarbor::WebView> view_;
  YY::Base::Memory::WeakPtr<Webarbor::WebViewManger> manager_;
};

}  // namespace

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
