// CRenderView: the host's side of one page shown for a client. It owns the
// page's engine browser through its event sink (CWebBrowser), carries the
// view id and the creation options, carries out the client's view requests
// and reports the engine's notifications back as view events (names
// beginning "IPC_ViewHost_").
//
// Owners: in page-server mode a client connection (ViewConnection); the
// view holds a weak reference to it, taken strongly for each send, so events
// after the connection went are dropped. In render-process mode the render
// process (RenderViewOwner), which sends events as channel records.
//
// Window requests go to the browser's EngineWindow. Thread: the one that
// dispatches the requests and receives the engine's notifications; no locks.
// Requests on a view without a browser do nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pagehost/chrome_context.h"
#include "pagehost/chrome_handler.h"
#include "pagehost/chrome_shell.h"
#include "pageipc/ipc_catalogue.h"
#include "pageipc/ipc_message.h"
#include "yybase/memory/ref_ptr.h"

class CChromeApp;
class CRenderView;
class EngineWindow;

// A client connection of the page server, as its views see it.
class ViewConnection {
 public:
  // The reference-counted object behind the connection; views keep a weak
  // reference to it.
  virtual YY::Base::Memory::RefValue* GetConnectionObject() = 0;
  // Posts one finished message to the client.
  virtual YY::Base::HRESULT PostViewEvent(Webarbor::Ipc::IpcMessage message) = 0;
  // The view asked to be removed (IPC_View_Close); it may be destroyed here.
  virtual void RemoveView(CRenderView* view) = 0;
  // What waits for the client behind the message being written.
  virtual size_t WaitingBytes() const { return 0; }

 protected:
  ~ViewConnection() = default;
};

// The render process, as its views see it.
class RenderViewOwner {
 public:
  // Sends one event as a channel record: its name and its fields as text.
  virtual void SendViewRecord(const std::u16string& name, const std::vector<std::u16string>& fields) = 0;
  virtual void RemoveView(uint32_t view_id) = 0;

 protected:
  ~RenderViewOwner() = default;
};

class CRenderView final : public IChromeHandler, public EngineWindowHandler {
 public:
  CRenderView(uint32_t view_id, ViewConnection* connection);
  CRenderView(uint32_t view_id, RenderViewOwner* owner);
  // Closes the browser when the view still has one.
  ~CRenderView();
  CRenderView(const CRenderView&) = delete;
  CRenderView& operator=(const CRenderView&) = delete;

  uint32_t GetViewId() const { return view_id_; }
  void SetOptions(std::shared_ptr<const CChromeContext> options);
  const CChromeContext* GetOptions() const { return options_.get(); }
  void SetParentWindow(uint64_t parent) { parent_window_ = parent; }
  // Asks `app` for the view's browser with the options' URL and flags.
  YY::Base::HRESULT CreateBrowser(CChromeApp* app);
  // Creation in the render process (options set first): with "browserid"
  // above 0 no browser is made and IPC_ViewHost_OnInitViewReady reports the
  // window there is (0 without one); otherwise the browser is asked for.
  YY::Base::HRESULT CreateInRenderProcess(CChromeApp* app, uint64_t parent, int32_t left, int32_t top, int32_t width,
                                          int32_t height);
  // A view asked for again in the render process: its browser window moves
  // under `parent` to the rectangle.
  void Reparent(uint64_t parent, int32_t left, int32_t top, int32_t width, int32_t height);
  // The browser window's handle, 0 without one.
  uint64_t GetBrowserWindowHandle() const;
  bool IsBrowserCreated() const { return browser_created_; }
  CWebBrowser* GetSink() const { return sink_; }

  // A view request that arrived on the pipe (its arguments after the name)
  // or the channel: 0, or E_INVALIDARG when the arguments do not decode, or
  // the unknown-request status. Close may destroy the view before it returns.
  YY::Base::HRESULT HandlePipeRequest(std::string_view name, const Webarbor::Ipc::IpcItemCursor& arguments);
  YY::Base::HRESULT HandleChannelRequest(std::string_view name, const std::vector<std::u16string>& fields);

  // Closes the browser and lets the sink go (the owner's part of a close).
  void CloseBrowser();

  // Sends one view event; `values` are the fields after the view id.
  template <class M, class... V>
  void SendEvent(const V&... values) {
    SendEventValues<M>(typename M::Values(view_id_, values...));
  }

  // IChromeHandler.
  bool OnBeforePopup(CWebBrowser* browser, const std::u16string& url) override;
  void OnAfterCreated(CWebBrowser* browser) override;
  void OnBeforeClose(CWebBrowser* browser) override;
  bool OnExternalCall(CWebBrowser* browser, const std::u16string& text1, const std::u16string& text2,
                      const std::u16string& text3, const std::u16string& text4, int32_t* flag,
                      std::u16string* result) override;
  void OnLoadingStateChange(CWebBrowser* browser, bool loading, bool can_go_back, bool can_go_forward) override;
  void OnLoadEnd(CWebBrowser* browser, int32_t value) override;
  void OnLoadError(CWebBrowser* browser, int32_t code, const std::u16string& message,
                   const std::u16string& url) override;
  void OnMainFrameNavigated(CWebBrowser* browser, const std::u16string& url) override;
  void OnMainFrameLoadCompleted(CWebBrowser* browser, const std::u16string& text1, const std::u16string& text2,
                                int32_t number1, int32_t number2) override;
  void OnAddressChange(CWebBrowser* browser, const std::u16string& url) override;
  void OnTitleChange(CWebBrowser* browser, const std::u16string& title) override;
  void OnDownload(CWebBrowser* browser, const std::u16string& url) override;
  void OnDragEnter(CWebBrowser* browser, const std::u16string& text) override;
  void OnOpenUrlForTab(CWebBrowser* browser, const std::u16string& url) override;
  void OnRenderGone(CWebBrowser* browser) override;
  void GetNewWindowActive(CWebBrowser* browser, int32_t* answer) override;

  // The requests, one each; `via_channel` says which transport a request
  // came by where the two differ.
  void Close();
  void Refresh();
  void Back();
  void Forward();
  void Navigate(const std::u16string& text);
  void ExecScript(const std::u16string& script);
  void ExecScriptEx(const std::u16string& script, int32_t flag);
  void Show(bool show);
  void ShowBrowser(bool show);
  void Active(bool show);
  void ShowDevTools();
  void CloseDevTools();
  void PostMessageW(uint32_t message, uint32_t wparam, int32_t lparam);
  void SetWindowTextW(const std::u16string& text);
  void Focus();
  void ChangeSize(int32_t left, int32_t top, int32_t width, int32_t height);
  void UpdatePosition(int32_t left, int32_t top, int32_t width, int32_t height);
  void SetWindowPos(uint64_t insert_after, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags);
  void BlockWindowFocus(bool block);
  void RegisterKeyboardEvent(uint32_t key, uint32_t filter);
  void AcceptDragFileEvent(bool enable);

  const std::vector<uint64_t>& GetKeyRegistrations() const { return key_registrations_; }

  // The browser window's procedure, while the view watches the window.
  bool OnWindowMessage(uint32_t message, uint64_t wparam, int64_t lparam) override;
  // A key message of the browser window (kKeyDown and the others): the
  // first registration that matches is reported; true when one did.
  bool OnKeyMessage(uint32_t message, uint64_t key, int64_t lparam);
  // Files dropped on the browser window, reported as "a|b||" at the drop
  // point in 96-DPI pixels.
  void OnDropFiles(const DroppedFilesRecord& record);
  bool IsWatchingWindow() const { return watched_window_ != nullptr; }

 private:
  template <class M>
  void SendEventValues(const typename M::Values& values);
  void PostPipeEvent(std::string_view name, size_t size, const std::function<Webarbor::Ipc::IpcMessage()>& encode);
  // Null when the page call may go to the client, else why it may not.
  const char* PageCallRefusal(const std::u16string& key, size_t units) const;
  bool HasBrowser() const;
  EngineWindow* Window() const;
  void StopWatchingWindow();

  const uint32_t view_id_;
  RenderViewOwner* const owner_ = nullptr;
  ViewConnection* const connection_ = nullptr;
  YY::Base::Memory::WeakPtr<YY::Base::Memory::RefValue> connection_object_;
  std::shared_ptr<const CChromeContext> options_;
  CWebBrowser* sink_ = nullptr;
  uint64_t parent_window_ = 0;
  bool browser_created_ = false;
  std::vector<uint64_t> key_registrations_;
  EngineWindow* watched_window_ = nullptr;
  bool drop_accepted_ = false;
  int32_t nwactive_ = 1;
  bool change_parent_window_ = true;
  bool focused_ = false;
  bool block_focus_ = false;
  bool dev_tools_open_ = false;
};

// An owner's part of its engine's key and drop messages: `view` is the view
// of the message's window, or null when no view has it.
int64_t DeliverKeyMessage(CRenderView* view, uint32_t message, uint64_t key, int64_t lparam);
int64_t DeliverDroppedFiles(CRenderView* view, uint64_t record);

template <class M>
void CRenderView::SendEventValues(const typename M::Values& values) {
  if (owner_) {
    owner_->SendViewRecord(std::u16string(M::kName.begin(), M::kName.end()), M::ToChannel(values));
    return;
  }
  PostPipeEvent(M::kName, M::PipeSizeOfValues(values), [&] { return M::EncodeValues(values); });
}
