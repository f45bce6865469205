#include "pagehost/render_view.h"

#include <type_traits>

#include "pagehost/chrome_app.h"
#include "pagehost/new_window_marshal.h"
#include "pagehost/web_browser.h"
#include "platform/text/utf.h"

namespace {

using namespace pagehost::ipc;
using YY::Base::HRESULT;

constexpr int32_t kShowHide = 0;
constexpr int32_t kShowShow = 5;

// Calls the view's request for message M with its decoded values.
template <class M>
void Apply(CRenderView& view, const typename M::Values& v, bool via_channel) {
  if constexpr (std::is_same_v<M, IPC_View_Close>) {
    view.Close();
  } else if constexpr (std::is_same_v<M, IPC_View_Refresh>) {
    view.Refresh();
  } else if constexpr (std::is_same_v<M, IPC_View_Back>) {
    view.Back();
  } else if constexpr (std::is_same_v<M, IPC_View_Forward>) {
    view.Forward();
  } else if constexpr (std::is_same_v<M, IPC_View_Show>) {
    view.Show(std::get<1>(v) != 0);
  } else if constexpr (std::is_same_v<M, IPC_View_ShowBrowser>) {
    view.ShowBrowser(std::get<1>(v) != 0);
  } else if constexpr (std::is_same_v<M, IPC_View_Active>) {
    // The two transports disagree on which value decides.
    view.Active(via_channel ? std::get<1>(v) != 0 : std::get<2>(v) != 0);
  } else if constexpr (std::is_same_v<M, IPC_View_Focus>) {
    view.Focus();
  } else if constexpr (std::is_same_v<M, IPC_View_ChangeSize>) {
    view.ChangeSize(std::get<1>(v), std::get<2>(v), std::get<3>(v), std::get<4>(v));
  } else if constexpr (std::is_same_v<M, IPC_View_UpdatePosition>) {
    view.UpdatePosition(std::get<1>(v), std::get<2>(v), std::get<3>(v), std::get<4>(v));
  } else if constexpr (std::is_same_v<M, IPC_View_ShowDevTools>) {
    view.ShowDevTools();
  } else if constexpr (std::is_same_v<M, IPC_View_CloseDevTools>) {
    view.CloseDevTools();
  } else if constexpr (std::is_same_v<M, IPC_View_Navigate>) {
    view.Navigate(std::get<1>(v));
  } else if constexpr (std::is_same_v<M, IPC_View_ExecScript>) {
    view.ExecScript(std::get<1>(v));
  } else if constexpr (std::is_same_v<M, IPC_View_ExecScriptEx>) {
    view.ExecScriptEx(std::get<1>(v), std::get<2>(v));
  } else if constexpr (std::is_same_v<M, IPC_View_OnLoginEnd>) {
    view.ExecScript(u"OnLoginEnd()");
  } else if constexpr (std::is_same_v<M, IPC_View_SetLANGameState>) {
    view.ExecScript(u"setLANGameState(" + std::get<1>(v) + u")");
  } else if constexpr (std::is_same_v<M, IPC_View_RegisterKeyboardEvent>) {
    view.RegisterKeyboardEvent(std::get<1>(v), std::get<2>(v));
  } else if constexpr (std::is_same_v<M, IPC_View_AcceptDragFileEvent>) {
    view.AcceptDragFileEvent(std::get<1>(v) != 0);
  } else if constexpr (std::is_same_v<M, IPC_View_SetWindowPos>) {
    view.SetWindowPos(std::get<1>(v), std::get<2>(v), std::get<3>(v), std::get<4>(v), std::get<5>(v), std::get<6>(v));
  } else if constexpr (std::is_same_v<M, IPC_View_BlockWindowFocus>) {
    view.BlockWindowFocus(std::get<1>(v) != 0);
  } else if constexpr (std::is_same_v<M, IPC_View_PostMessageW>) {
    view.PostMessageW(std::get<1>(v), std::get<2>(v), std::get<3>(v));
  } else if constexpr (std::is_same_v<M, IPC_View_SetWindowTextW>) {
    view.SetWindowTextW(std::get<1>(v));
  } else {
    static_assert(M::kTraits.view_action == ViewAction::ReadOnly, "a view request without a handler");
  }
}

// Finds M by name among the view requests, decodes with `decode` and
// applies it.
template <class Decode>
HRESULT Dispatch(CRenderView& view, std::string_view name, bool via_channel, Decode&& decode) {
  HRESULT status = kStatusUnknownViewRequest;
  bool found = false;
  Catalogue::ForEach([&]<class M>() {
    if constexpr (M::kTraits.view_action != ViewAction::NotAViewRequest) {
      if (found || name != M::kName)
        return;
      found = true;
      typename M::Values values{};
      if (!decode.template operator()<M>(&values)) {
        status = YY::Base::E_INVALIDARG;
        return;
      }
      status = YY::Base::S_OK;
      Apply<M>(view, values, via_channel);  // may destroy the view: nothing follows
    }
  });
  return status;
}

}  // namespace

CRenderView::CRenderView(uint32_t view_id, ViewConnection* connection)
    : view_id_(view_id),
      connection_(connection),
      connection_object_(connection ? connection->GetConnectionObject() : nullptr) {}

CRenderView::CRenderView(uint32_t view_id, RenderViewOwner* owner) : view_id_(view_id), owner_(owner) {}

CRenderView::~CRenderView() { CloseBrowser(); }

void CRenderView::SetOptions(std::shared_ptr<const CChromeContext> options) {
  options_ = std::move(options);
  if (options_) {
    nwactive_ = options_->nwactive;
    change_parent_window_ = options_->change_parent_window;
  }
}

YY::Base::HRESULT CRenderView::CreateBrowser(CChromeApp* app) {
  if (!app)
    return YY::Base::E_FAIL;
  const CChromeContext defaults;
  const CChromeContext& options = options_ ? *options_ : defaults;
  CWebBrowser* sink = nullptr;
  const HRESULT result = app->CreateBrowser(parent_window_, options.url, this, options.CreateFlags(), &sink);
  if (sink) {
    if (sink_ && sink_ != sink)
      sink_->CloseBrowser();
    sink_ = sink;
  }
  return result;
}

YY::Base::HRESULT CRenderView::CreateInRenderProcess(CChromeApp* app, uint64_t parent, int32_t left, int32_t top,
                                                     int32_t width, int32_t height) {
  if (options_ && options_->browser_id > 0) {
    Reparent(parent, left, top, width, height);
    SendEvent<IPC_ViewHost_OnInitViewReady>(GetBrowserWindowHandle());
    return YY::Base::S_OK;
  }
  parent_window_ = parent;
  const HRESULT result = app ? CreateBrowser(app) : YY::Base::S_OK;
  ChangeSize(left, top, width, height);  // nothing until the browser exists
  return result;
}

void CRenderView::Reparent(uint64_t parent, int32_t left, int32_t top, int32_t width, int32_t height) {
  parent_window_ = parent;
  if (EngineWindow* window = HasBrowser() ? Window() : nullptr)
    window->SetParent(parent);
  ChangeSize(left, top, width, height);
}

uint64_t CRenderView::GetBrowserWindowHandle() const {
  EngineWindow* window = Window();
  return window ? window->GetHandle() : 0;
}

HRESULT CRenderView::HandlePipeRequest(std::string_view name, const Webarbor::Ipc::IpcItemCursor& arguments) {
  return Dispatch(*this, name, false,
                  [&]<class M>(typename M::Values* values) { return M::Decode(arguments, values); });
}

HRESULT CRenderView::HandleChannelRequest(std::string_view name, const std::vector<std::u16string>& fields) {
  return Dispatch(*this, name, true, [&]<class M>(typename M::Values* values) {
    *values = M::FromChannel(fields);
    return true;
  });
}

bool CRenderView::HasBrowser() const { return browser_created_ && sink_ && sink_->GetEngineBrowser(); }

EngineWindow* CRenderView::Window() const { return sink_ ? sink_->GetWindow() : nullptr; }

void CRenderView::CloseBrowser() {
  StopWatchingWindow();
  if (CWebBrowser* sink = std::exchange(sink_, nullptr))
    sink->CloseBrowser();
  browser_created_ = false;
}

void CRenderView::Close() {
  CloseBrowser();
  if (connection_) {
    if (auto alive = connection_object_.Lock())
      connection_->RemoveView(this);  // may destroy this
  } else if (owner_) {
    owner_->RemoveView(view_id_);  // may destroy this
  }
}

void CRenderView::Refresh() {
  if (HasBrowser())
    sink_->GetEngineBrowser()->Reload();
}

void CRenderView::Back() {
  if (HasBrowser())
    sink_->GetEngineBrowser()->GoBack();
}

void CRenderView::Forward() {
  if (HasBrowser())
    sink_->GetEngineBrowser()->GoForward();
}

void CRenderView::Navigate(const std::u16string& text) {
  if (text.empty())
    return;
  const std::u16string url = NewWindowAddressFromText(text);
  if (sink_ && sink_->GetEngineBrowser())
    sink_->GetEngineBrowser()->LoadUrl(url.c_str());
}

void CRenderView::ExecScript(const std::u16string& script) {
  if (HasBrowser())
    sink_->GetEngineBrowser()->RunScript(script.c_str());
}

void CRenderView::ExecScriptEx(const std::u16string& script, int32_t flag) {
  if (!HasBrowser())
    return;
  const std::string utf8 = vq::text::to_utf8(script);
  ScriptCommandRecord record{0, static_cast<uint8_t>(flag), {}, utf8.c_str()};
  sink_->GetEngineBrowser()->ExecuteCommand(kEngineRunScriptEx, &record);
}

void CRenderView::Show(bool show) {
  if (!HasBrowser())
    return;
  EngineBrowser* browser = sink_->GetEngineBrowser();
  if (!show) {
    browser->Hide();
    return;
  }
  EngineWindow* window = Window();
  const uint64_t parent = window ? window->GetParent() : 0;
  if (window && change_parent_window_)
    window->SetParent(kEngineMessageOnlyParent);
  browser->Show();
  if (window && change_parent_window_)
    window->SetParent(parent);
}

void CRenderView::ShowBrowser(bool show) {
  if (!HasBrowser())
    return;
  if (show)
    sink_->GetEngineBrowser()->Show();
  else
    sink_->GetEngineBrowser()->Hide();
}

void CRenderView::Active(bool show) {
  if (!HasBrowser())
    return;
  ShowBrowser(show);
  if (EngineWindow* window = Window())
    window->ShowWindow(show ? kShowShow : kShowHide);
}

void CRenderView::ShowDevTools() {
  if (sink_ && sink_->GetEngineBrowser() && !dev_tools_open_) {
    sink_->GetEngineBrowser()->ExecuteCommand(kEngineToggleDevTools, nullptr);
    dev_tools_open_ = true;
  }
}

void CRenderView::CloseDevTools() {
  if (dev_tools_open_ && sink_ && sink_->GetEngineBrowser()) {
    sink_->GetEngineBrowser()->ExecuteCommand(kEngineToggleDevTools, nullptr);
    dev_tools_open_ = false;
  }
}

void CRenderView::PostMessageW(uint32_t message, uint32_t wparam, int32_t lparam) {
  if (EngineWindow* window = Window())
    window->PostMessage(message, wparam, lparam);
}

void CRenderView::SetWindowTextW(const std::u16string& text) {
  if (EngineWindow* window = Window())
    window->SetTitle(text.c_str());
}

void CRenderView::Focus() {
  EngineWindow* window = HasBrowser() ? Window() : nullptr;
  if (!window || !window->IsVisible())
    return;
  if (!options_ || !options_->transparent) {
    window->SetFocus();
    return;
  }
  window->SetPosition(
      0, 0, 0, 0, 0,
      kPositionNoOwnerZOrder | kPositionShowWindow | kPositionNoZOrder | kPositionNoMove | kPositionNoSize);
  if (focused_) {
    FocusCommandRecord record{1};
    sink_->GetEngineBrowser()->ExecuteCommand(kEngineFocus, &record);
  }
}

void CRenderView::ChangeSize(int32_t left, int32_t top, int32_t width, int32_t height) {
  if (HasBrowser())
    SetWindowPos(0, left, top, width, height,
                 kPositionNoOwnerZOrder | kPositionNoActivate | kPositionNoRedraw | kPositionNoZOrder);
}

void CRenderView::UpdatePosition(int32_t left, int32_t top, int32_t width, int32_t height) {
  if (!HasBrowser())
    return;
  if (options_ && (options_->skip_point_update || options_->skip_size_update))
    SetWindowPos(0, left, top, width, height, kPositionNoOwnerZOrder | kPositionNoActivate | kPositionNoZOrder);
  else
    sink_->GetEngineBrowser()->SetBounds(left, top, width, height);
}

void CRenderView::SetWindowPos(uint64_t insert_after, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags) {
  EngineWindow* window = sink_ && sink_->GetEngineBrowser() ? Window() : nullptr;
  if (!window)
    return;
  // The host's own moves pass the skip options the client set for others.
  if (options_ && (((flags & kPositionNoMove) == 0 && options_->skip_point_update) ||
                   ((flags & kPositionNoSize) == 0 && options_->skip_size_update)))
    flags |= kPositionNoSendChanging;
  window->SetPosition(insert_after, x, y, cx, cy, flags);
}

void CRenderView::BlockWindowFocus(bool block) {
  if (block == block_focus_)
    return;
  block_focus_ = block;
  if (EngineWindow* window = sink_ && sink_->GetEngineBrowser() ? Window() : nullptr)
    window->SetActivationRefused(block);
}

void CRenderView::RegisterKeyboardEvent(uint32_t key, uint32_t filter) {
  key_registrations_.push_back(key | (static_cast<uint64_t>(filter) << 32));
}

void CRenderView::AcceptDragFileEvent(bool enable) {
  if (!sink_)
    return;
  EngineWindow* window = Window();
  if (enable && !drop_accepted_) {
    drop_accepted_ = true;
    if (window)
      window->SetAcceptFiles(true);
  } else if (!enable && drop_accepted_) {
    drop_accepted_ = false;
    if (window)
      window->SetAcceptFiles(false);
  }
  SendEvent<IPC_ViewHost_AcceptDragFileEventCallBack>(enable ? 1u : 0u);
}
