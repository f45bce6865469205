// Views through a manager whose host never comes (another client holds the
// instance lock and no time-out is set): what each operation sends, the ids it
// hands out, and the host's events fed in directly.
#include "loginservice/webview/web_view.h"

#include <atomic>
#include <bit>
#include <future>

#include "loginservice/webview/web_view_test_support.h"
#include "pageipc/ipc_catalogue.h"
#include "platform/ipc/named_lock.h"
#include "platform/process/session_id.h"
#include "yybase/threading/sequenced_task_runner.h"

namespace Webarbor::testing {
namespace {

using namespace pagehost::ipc;
using YY::Base::E_INVALIDARG;
using YY::Base::E_POINTER;
using YY::Base::HRESULT_FROM_WIN32;

class WebViewTest : public WebViewHostTest {
 protected:
  void SetUp() override {
    WebViewHostTest::SetUp();
    lock_ = vq::platform::NamedLock::try_acquire(MakeSharedName(vq::platform::current_session_id(), u"views"));
    ASSERT_TRUE(lock_.held());
    manager_ = Start<RecordingManager>(ViewOptions());
  }
  static std::unique_ptr<WebViewMangerOptions> ViewOptions() {
    auto options = Options(PageHostProgram(), u"views");
    options->connect_timeout = 0;
    return options;
  }
  RefPtr<WebView> Create(uint32_t flags = 0) {
    RefPtr<WebView> view;
    EXPECT_EQ(manager_->CreateView(vq::win::Hwnd{}, u"https://a.example/", flags, &delegate_, &view), 0);
    return view;
  }
  // Feeds an event from the host; whether it was handled.
  bool Feed(const Ipc::IpcMessage& message) {
    HRESULT result = YY::Base::E_NOTIMPL;
    return manager_->OnIpcMessage(Received(message), result);
  }
  template <class M>
  std::optional<typename M::Values> LastSent() {
    for (auto it = manager_->sent.rbegin(); it != manager_->sent.rend(); ++it) {
      const Ipc::IpcParsedMessage parsed = Ipc::ParseIpcMessage(*it);
      typename M::Values values{};
      if (parsed.name == M::kName && M::Decode(parsed.arguments, &values))
        return values;
    }
    return std::nullopt;
  }

  vq::platform::NamedLock lock_;
  RefPtr<RecordingManager> manager_;
  RecordingDelegate delegate_;
};

TEST_F(WebViewTest, IdsSkipZeroTheFailureMarkIdsInUseAndTheHostsReservedId) {
  EXPECT_EQ(Create()->GetViewId(), 1u);
  manager_->SetLastViewIdForTesting(0xFFFD);
  EXPECT_EQ(Create()->GetViewId(), 0xFFFEu);
  EXPECT_EQ(Create()->GetViewId(), 0x10000u) << "0xFFFF marks a failed registration";
  manager_->SetLastViewIdForTesting(0xFFFFFFFD);
  EXPECT_EQ(Create()->GetViewId(), 0xFFFFFFFEu);
  EXPECT_EQ(Create()->GetViewId(), 2u) << "0xFFFFFFFF, 0 and 1 (in use) skipped";
  const auto created = LastSent<IPC_Process_CreateView>();
  ASSERT_TRUE(created);
  EXPECT_EQ(std::get<0>(*created), 2u);
  const std::string options = vq::text::to_utf8(std::get<6>(*created));
  EXPECT_NE(options.find("\"url\" : \"https://a.example/\""), std::string::npos) << options;
  EXPECT_NE(options.find("\"NotifySC_CLOSE\" : true"), std::string::npos) << options;
  EXPECT_EQ(delegate_.Count("created"), 5);
}

TEST_F(WebViewTest, CreateViewRefusesWhatItCannotMake) {
  const RefPtr<WebViewManger> idle = MakeRefPtr<WebViewManger>();
  RefPtr<WebView> view;
  struct Case {
    const char* name;
    WebViewManger* manager;
    vq::win::Hwnd parent;
    const char16_t* url;
    uint32_t flags;
    bool delegate;
    bool out;
    HRESULT result;
  };
  const Case cases[] = {
      {"no out pointer", manager_.Get(), {}, u"https://a/", 0, true, false, E_POINTER},
      {"not initialised", idle.Get(), {}, u"https://a/", 0, true, true, kNotReady},
      {"no delegate", manager_.Get(), {}, u"https://a/", 0, false, true, E_INVALIDARG},
      {"empty URL", manager_.Get(), {}, u"", 0, true, true, E_INVALIDARG},
      {"transparent with a parent", manager_.Get(), vq::win::Hwnd{0x1234}, u"https://a/", kViewTransparent, true, true,
       E_INVALIDARG},
      {"parent that is no window", manager_.Get(), vq::win::Hwnd{0x1234}, u"https://a/", 0, true, true, kInvalidWindow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view = MakeRefPtr<WebView>(nullptr, nullptr, nullptr, vq::win::Hwnd{}, u"", 0);
    EXPECT_EQ(
        c.manager->CreateView(c.parent, c.url, c.flags, c.delegate ? &delegate_ : nullptr, c.out ? &view : nullptr),
        c.result);
    if (c.out) {
      EXPECT_FALSE(view) << "the out view is cleared first";
    }
  }
  EXPECT_EQ(manager_->GetViewCount(), 0u);
  EXPECT_TRUE(manager_->sent.empty());
}

TEST_F(WebViewTest, CreatingFromAnotherThreadWaitsForTheManagerThread) {
  const auto worker = YY::Base::Threading::SequencedTaskRunner::Create(YY::Base::Strings::StringW(u"view thread"));
  ASSERT_TRUE(worker);
  auto create_there = [&] {
    auto done = std::make_shared<std::promise<std::pair<HRESULT, uint32_t>>>();
    (void)worker->PostTask([this, done] {
      RefPtr<WebView> view;
      const HRESULT hr = manager_->CreateView(vq::win::Hwnd{}, u"https://a.example/", 0, &delegate_, &view);
      done->set_value({hr, view ? view->GetViewId() : 0});
    });
    return done->get_future();
  };
  // The manager thread answers while the other one waits.
  auto answered = create_there();
  ASSERT_TRUE(WaitFor([&] { return answered.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 0));
  EXPECT_EQ(answered.get(), std::make_pair(HRESULT{0}, 1u));

  // The manager thread is busy (this test does not pump) beyond the wait.
  auto blocked = create_there();
  ASSERT_EQ(blocked.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(blocked.get(), std::make_pair(HRESULT_FROM_WIN32(YY::Base::ERROR_TIMEOUT), 0u));
  Pump();
  EXPECT_EQ(manager_->GetViewCount(), 1u) << "the late registration finds the view given up";
  EXPECT_EQ(manager_->SentNames().size(), 1u);
  (void)worker->CloseAndWait(50'000'000);
}

TEST_F(WebViewTest, AClosedViewSendsNothingButItsRefresh) {
  const RefPtr<WebView> view = Create();
  view->Navigate(u"https://b.example/");
  EXPECT_EQ(view->GetUrl(), u"https://b.example/");
  EXPECT_EQ(manager_->CloseView(view.Get()), 0);
  EXPECT_EQ(delegate_.events, (std::vector<std::string>{"created 1", "detached 1", "closed 1"}));
  EXPECT_EQ(view->GetViewId(), 0u);
  EXPECT_EQ(manager_->CloseView(view.Get()), kNotFound);
  EXPECT_EQ(manager_->SentNames(),
            (std::vector<std::string>{"IPC_Process_CreateView", "IPC_View_Navigate", "IPC_View_Close"}));
  manager_->sent.clear();

  view->Navigate(u"https://c.example/");
  view->ExecScriptEx(u"1", true);
  view->ShowBrowser(true);
  view->ShowDevTools();
  view->UpdatePosition(0, 0, 10, 10);
  EXPECT_EQ(view->SetWindowPos(0, 0, 0, 10, 10, 0), kNotInitialized);
  EXPECT_EQ(view->GetUrl(), u"https://b.example/") << "a closed view keeps its URL";
  EXPECT_TRUE(manager_->sent.empty());
  view->Refresh();
  const auto refresh = LastSent<IPC_View_Refresh>();
  ASSERT_TRUE(refresh);
  EXPECT_EQ(std::get<0>(*refresh), 0u);
}

TEST_F(WebViewTest, ScaleFollowsDpiAndTextScaleUnlessForced) {
  struct Step {
    const char* name;
    std::function<Ipc::IpcMessage(uint32_t id)> event;
    float scale;
    std::optional<std::pair<int32_t, int32_t>> resize;  // the device size sent, if any
  };
  const std::vector<Step> steps = {
      {"DPI 144", [](uint32_t id) { return IPC_ViewHost_OnDpiChanged::Encode(id, 144); }, 1.5f, {{300, 150}}},
      {"the same DPI", [](uint32_t id) { return IPC_ViewHost_OnDpiChanged::Encode(id, 144); }, 1.5f, {}},
      {"DPI 0", [](uint32_t id) { return IPC_ViewHost_OnDpiChanged::Encode(id, 0); }, 1.5f, {}},
      {"text scale 1.25",
       [](uint32_t) { return IPC_WebViewServerInstance_OnTextScaleFactorChanged::Encode(1.25); },
       1.875f,
       {{375, 188}}},
      {"text scale unchanged",
       [](uint32_t) { return IPC_WebViewServerInstance_OnTextScaleFactorChanged::Encode(1.25); },
       1.875f,
       {}},
  };
  for (bool forced : {false, true}) {
    SCOPED_TRACE(forced ? "forced scale 2" : "no forced scale");
    RecordingDelegate delegate;
    RefPtr<RecordingManager> manager = manager_;
    if (forced) {
      auto options = ViewOptions();
      options->client_name = u"forced";
      options->forced_scale = 2.0f;
      options->has_forced_scale = true;
      manager = Start<RecordingManager>(std::move(options));
    }
    RefPtr<WebView> view;
    ASSERT_EQ(manager->CreateView(vq::win::Hwnd{}, u"https://a.example/", 0, &delegate, &view), 0);
    const uint32_t id = view->GetViewId();
    view->UpdatePosition(0, 0, forced ? 400 : 200, forced ? 200 : 100);
    EXPECT_EQ(view->GetWidth(), 200);
    HRESULT result = 0;
    EXPECT_TRUE(manager->OnIpcMessage(Received(IPC_ViewHost_OnInitViewReady::Encode(id, 0x4711)), result));
    EXPECT_EQ(view->GetHostWindow(), 0x4711u);
    for (const Step& step : steps) {
      SCOPED_TRACE(step.name);
      manager->sent.clear();
      EXPECT_TRUE(manager->OnIpcMessage(Received(step.event(id)), result));
      EXPECT_FLOAT_EQ(view->GetScale(), forced ? 2.0f : step.scale);
      const auto sent = [&]() -> std::optional<IPC_View_SetWindowPos::Values> {
        for (const Ipc::IpcMessage& m : manager->sent) {
          IPC_View_SetWindowPos::Values v{};
          const Ipc::IpcParsedMessage parsed = Ipc::ParseIpcMessage(m);
          if (parsed.name == IPC_View_SetWindowPos::kName && IPC_View_SetWindowPos::Decode(parsed.arguments, &v))
            return v;
        }
        return std::nullopt;
      }();
      if (step.resize && !forced) {
        ASSERT_TRUE(sent);
        EXPECT_EQ(std::get<4>(*sent), step.resize->first);
        EXPECT_EQ(std::get<5>(*sent), step.resize->second);
        EXPECT_EQ(std::get<6>(*sent), kSwpResize | kSwpNoSendChanging);
      } else {
        EXPECT_FALSE(sent);
      }
    }
    EXPECT_EQ(delegate.Count("scale"), forced ? 0 : 2);
  }
}

TEST_F(WebViewTest, HostEventsReachTheirViewOrCloseIt) {
  RefPtr<WebView> first = Create();
  RefPtr<WebView> second = Create();
  // An id the manager does not know, and an id of the wrong length.
  EXPECT_FALSE(Feed(IPC_ViewHost_OnTitleChange::Encode(77, u"t")));
  Ipc::IpcMessage short_id;
  Ipc::IpcBeginMessage(short_id);
  Ipc::IpcWriteName(short_id, "IPC_ViewHost_OnTitleChange", 26);
  Ipc::IpcWriteUInt16(short_id, 1);
  Ipc::IpcFinishMessage(short_id);
  EXPECT_FALSE(Feed(short_id));

  // Offered to the delegate, which may keep a window close to itself.
  EXPECT_FALSE(Feed(IPC_ViewHost_OnTitleChange::Encode(1, u"t")));
  delegate_.Handle("IPC_ViewHost_OnAppWindowClose");
  EXPECT_TRUE(Feed(IPC_ViewHost_OnAppWindowClose::Encode(1, 0)));
  EXPECT_EQ(first->GetViewId(), 1u);
  delegate_.Handle("");
  EXPECT_TRUE(Feed(IPC_ViewHost_OnAppWindowClose::Encode(1, 0)));
  EXPECT_EQ(first->GetViewId(), 0u);
  EXPECT_TRUE(Feed(IPC_ViewHost_OnAppWindowDestory::Encode(2)));
  EXPECT_EQ(second->GetViewId(), 0u);
  EXPECT_EQ(delegate_.Count("closed"), 2);
  EXPECT_EQ(manager_->GetViewCount(), 0u);
}

TEST_F(WebViewTest, ACrashedRendererIsReloadedWithinTheBudgetThenClosed) {
  const RefPtr<WebView> view = Create();
  // Limit 5: five reloads, then the view is closed.
  for (int crash = 1; crash <= 6; ++crash) {
    SCOPED_TRACE(crash);
    manager_->sent.clear();
    EXPECT_TRUE(Feed(IPC_ViewHost_OnRenderGone::Encode(1)));
    if (crash <= 5) {
      EXPECT_EQ(manager_->SentNames(), std::vector<std::string>{"IPC_View_Refresh"});
      EXPECT_EQ(delegate_.Count("restored"), crash);
    } else {
      EXPECT_EQ(manager_->SentNames(), std::vector<std::string>{"IPC_View_Close"});
      EXPECT_EQ(view->GetViewId(), 0u);
    }
  }
  // The 60-second budget gives the next view its reloads back.
  Advance(60'000);
  EXPECT_EQ(manager_->GetReconnectCount(), 0u);
}

TEST_F(WebViewTest, EventArgumentReadersStopAtAWrongLength) {
  const Ipc::IpcMessage new_window =
      IPC_ViewHost_OnNewWindow3::Encode(1, 7, IpcEmpty{}, 2, u"https://n.example/", u"https://r.example/");
  Ipc::NewWindow3Args window;
  ASSERT_TRUE(Ipc::ReadNewWindow3Args(Ipc::NextIpcItem(Ipc::ParseIpcMessage(new_window).arguments), &window));
  EXPECT_EQ(window.flags, 7u);
  EXPECT_EQ(window.kind, 2u);
  EXPECT_EQ(window.url.ToString(), u"https://n.example/");
  EXPECT_EQ(window.referrer.ToString(), u"https://r.example/");

  const Ipc::IpcMessage loaded = IPC_ViewHost_OnMainFrameLoadCompleted::Encode(1, u"u", u"t", 200, -1);
  Ipc::MainFrameLoadCompletedArgs load;
  ASSERT_TRUE(Ipc::ReadMainFrameLoadCompletedArgs(Ipc::NextIpcItem(Ipc::ParseIpcMessage(loaded).arguments), &load));
  EXPECT_EQ(load.title.ToString(), u"t");
  EXPECT_EQ(load.code, 0xFFFFFFFFu);

  const Ipc::IpcMessage failed = IPC_ViewHost_OnNavigateError::Encode(1, IpcEmpty{}, u"u", u"f", -105, IpcEmpty{});
  Ipc::NavigateErrorArgs error;
  ASSERT_TRUE(Ipc::ReadNavigateErrorArgs(Ipc::NextIpcItem(Ipc::ParseIpcMessage(failed).arguments), &error));
  EXPECT_EQ(error.frame.ToString(), u"f");
  EXPECT_EQ(static_cast<int32_t>(error.status), -105);

  const Ipc::IpcMessage invoked = IPC_ViewHost_AppCmdInvoke::Encode(1, u"a", u"b", u"c", u"d");
  Ipc::AppCmdInvokeArgs command;
  ASSERT_TRUE(Ipc::ReadAppCmdInvokeArgs(Ipc::NextIpcItem(Ipc::ParseIpcMessage(invoked).arguments), &command));
  EXPECT_EQ(command.texts[3].ToString(), u"d");

  // A text where the first 32-bit value belongs.
  const Ipc::IpcMessage wrong = IPC_ViewHost_OnTitleChange::Encode(1, u"not a number");
  EXPECT_FALSE(Ipc::ReadNewWindow3Args(Ipc::NextIpcItem(Ipc::ParseIpcMessage(wrong).arguments), &window));
  EXPECT_FALSE(
      Ipc::ReadMainFrameLoadCompletedArgs(Ipc::NextIpcItem(Ipc::ParseIpcMessage(new_window).arguments), &load));
}

TEST_F(WebViewTest, TheHostsReadyNoticeSetsOrClearsTheForcedScale) {
  struct Case {
    const char* name;
    Ipc::IpcMessage notice;
    HRESULT result;
    bool forced;
  };
  const Case cases[] = {
      {"a scale of its own", IPC_WebViewServerInstance_OnInitReady::Encode(std::bit_cast<uint32_t>(1.5f), 1.0), 0,
       true},
      {"none", IPC_WebViewServerInstance_OnInitReady::Encode(std::nullopt, 1.0), 0, false},
      {"a text-scale change leaves it", IPC_WebViewServerInstance_OnTextScaleFactorChanged::Encode(1.0), 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HRESULT result = YY::Base::E_NOTIMPL;
    EXPECT_TRUE(manager_->OnIpcMessage(Received(c.notice), result));
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(manager_->GetOptions()->has_forced_scale, c.forced);
    if (c.forced) {
      EXPECT_FLOAT_EQ(manager_->GetOptions()->forced_scale, 1.5f);
    }
  }
  // An item of the wrong length is answered E_INVALIDARG, and handled.
  Ipc::IpcMessage bad;
  Ipc::IpcBeginMessage(bad);
  const std::string_view name = IPC_WebViewServerInstance_OnTextScaleFactorChanged::kName;
  Ipc::IpcWriteName(bad, name.data(), name.size());
  Ipc::IpcWriteUInt32(bad, 1);
  Ipc::IpcFinishMessage(bad);
  HRESULT result = 0;
  EXPECT_TRUE(manager_->OnIpcMessage(Received(bad), result));
  EXPECT_EQ(result, E_INVALIDARG);
}

TEST_F(WebViewTest, EventsOfAViewOfAnotherThreadRunThere) {
  // Counts what reaches it on its own thread.
  class ThreadDelegate final : public WebViewDelegate {
   public:
    void OnViewReady(WebView* view) override {
      on_view_thread = YY::Base::Threading::TaskRunner::GetCurrent().Get() == runner;
      window = view->GetHostWindow();
      ready.store(true);
    }
    bool OnIpcMessage(WebView*, const Ipc::IpcReceivedMessage& message, HRESULT&) override {
      Ipc::IpcWideText title = Ipc::IpcReadWideText(Ipc::NextIpcItem(message.arguments));
      titled.store(title.ToString() == u"a title");
      return true;
    }
    YY::Base::Threading::TaskRunner* runner = nullptr;
    std::atomic<bool> ready{false};
    std::atomic<bool> titled{false};
    bool on_view_thread = false;
    uint64_t window = 0;
  } delegate;
  const auto worker = YY::Base::Threading::SequencedTaskRunner::Create(YY::Base::Strings::StringW(u"view thread"));
  ASSERT_TRUE(worker);
  delegate.runner = worker.Get();
  std::promise<RefPtr<WebView>> made;
  (void)worker->PostTask([&] {
    RefPtr<WebView> view;
    EXPECT_EQ(manager_->CreateView(vq::win::Hwnd{}, u"https://a.example/", 0, &delegate, &view), 0);
    made.set_value(view);
  });
  auto future = made.get_future();
  ASSERT_TRUE(WaitFor([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 0));
  const RefPtr<WebView> view = future.get();
  ASSERT_TRUE(view);
  // Handled here at once; run there on a copy of the message.
  EXPECT_TRUE(Feed(IPC_ViewHost_OnInitViewReady::Encode(view->GetViewId(), 0x99)));
  EXPECT_TRUE(Feed(IPC_ViewHost_OnTitleChange::Encode(view->GetViewId(), u"a title")));
  ASSERT_TRUE(WaitFor([&] { return delegate.ready.load() && delegate.titled.load(); }, 0));
  EXPECT_TRUE(delegate.on_view_thread);
  EXPECT_EQ(delegate.window, 0x99u);
  (void)worker->CloseAndWait(50'000'000);
}

TEST_F(WebViewTest, ADelegateMayCloseItsViewWhileTheHostIsReportedLost) {
  class ClosingDelegate final : public WebViewDelegate {
   public:
    void OnViewDetached(WebView* view) override { view->Close(); }
    void OnViewClosed(WebView*) override { ++closed; }
    int closed = 0;
  } delegate;
  std::vector<RefPtr<WebView>> views(3);
  for (RefPtr<WebView>& view : views)
    ASSERT_EQ(manager_->CreateView(vq::win::Hwnd{}, u"https://a.example/", 0, &delegate, &view), 0);
  manager_->OnHostFailure(kInvalidImageHash);
  EXPECT_EQ(delegate.closed, 3);
  EXPECT_EQ(manager_->GetViewCount(), 0u);
  EXPECT_EQ(errors, (std::vector<HRESULT>{kInvalidImageHash}));
}

}  // namespace
}  // namespace Webarbor::testing
