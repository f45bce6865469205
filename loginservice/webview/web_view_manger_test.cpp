// The manager against real host processes: PageHost64 on the stub engine and
// stand-ins that record their arguments, never listen, or take the host's
// name without being the host.
#include "loginservice/webview/web_view_manger.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>

#include "loginservice/webview/cookie_query.h"
#include "loginservice/webview/web_view.h"
#include "loginservice/webview/web_view_test_support.h"
#include "pageipc/ipc_catalogue.h"
#include "platform/ipc/named_lock.h"
#include "platform/ipc/pipe_listener.h"
#include "platform/process/child_process_test_support.h"
#include "platform/process/session_id.h"
#include "platform/wait/process_handle.h"
#include "platform/wait/wait_handle.h"

namespace Webarbor::testing {
namespace {

using YY::Base::E_INVALIDARG;
using YY::Base::E_UNEXPECTED;
using YY::Base::HRESULT_FROM_WIN32;
using YY::Base::Threading::AsyncStatus;

constexpr HRESULT kTimedOut = HRESULT_FROM_WIN32(YY::Base::ERROR_TIMEOUT);
constexpr HRESULT kCanceled = HRESULT_FROM_WIN32(YY::Base::ERROR_CANCELLED);

std::u16string SharedNameOf(std::u16string_view client) {
  return MakeSharedName(vq::platform::current_session_id(), client);
}

using WebViewMangerTest = WebViewHostTest;

TEST_F(WebViewMangerTest, InitializeRefusesWhatItCannotServe) {
  // Read from copies of the stand-in stamped with those versions.
  EXPECT_EQ(ReadHostVersion(vq::text::from_utf8(FakeHostProgram("_1039"))), PackHostVersion(11, 2, 1, 1039));
  EXPECT_EQ(ReadHostVersion(vq::text::from_utf8(PageHostProgram())), PackHostVersion(11, 2, 1, 1051));
  struct Case {
    const char* name;
    std::function<std::unique_ptr<WebViewMangerOptions>()> options;
    HRESULT result;
  };
  const Case cases[] = {
      {"no options", [] { return nullptr; }, E_INVALIDARG},
      {"host older than 11.2.1.1040", [] { return Options(FakeHostProgram("_1039"), u"old"); }, kNoInterface},
      {"no version at all",
       [] {
         auto options = Options(FakeHostProgram(), u"none");
         options->host_version = 0;
         return options;
       },
       kNoInterface},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HRESULT result = 0;
    const RefPtr<WebViewManger> manager = Start(c.options(), &result);
    EXPECT_EQ(result, c.result);
    EXPECT_FALSE(manager->IsInitialized());
  }

  // A thread without a task runner.
  std::promise<HRESULT> no_runner;
  std::thread([&] {
    const RefPtr<WebViewManger> manager = MakeRefPtr<WebViewManger>();
    no_runner.set_value(manager->Initialize(Options(FakeHostProgram(), u"thread")));
  }).join();
  EXPECT_EQ(no_runner.get_future().get(), E_UNEXPECTED);

  // Twice: the second options are dropped.
  const RefPtr<WebViewManger> manager = Start(Options(FakeHostProgram(), u"r8i_Probe"));
  EXPECT_EQ(manager->Initialize(Options(FakeHostProgram(), u"other")), kAlreadyInitialized);
  EXPECT_EQ(manager->GetSharedName(), SharedNameOf(u"r8i_Probe"));
  EXPECT_EQ(manager->GetOptions()->user_data_folder,
            vq::text::from_utf8(temp_ / "XDG_DATA_HOME") + u"/Wardline/r8i_Probe/User Data");
  EXPECT_TRUE(vq::platform::is_folder(temp_ / "XDG_DATA_HOME/Wardline/r8i_Probe/User Data"));
  EXPECT_TRUE(manager->IsInstanceOwner());
}

TEST_F(WebViewMangerTest, CookieQueriesNeedAnInitializedManagerAndARecentHost) {
  const RefPtr<WebViewManger> idle = MakeRefPtr<WebViewManger>();
  EXPECT_EQ(idle->GetCookieEx(u"https://a.example/")->GetErrorCode(), kNotReady);
  const RefPtr<WebViewManger> manager = Start(Options(FakeHostProgram("_1050"), u"cookies1050"));
  const RefPtr<CookieOperation> query = manager->GetCookieEx(u"https://a.example/");
  EXPECT_EQ(query->GetStatus(), AsyncStatus::Error);
  EXPECT_EQ(query->GetErrorCode(), kNoInterface);
}

TEST_F(WebViewMangerTest, TheHostGetsTheSwitchesAsArguments) {
  // A copy of the stand-in under the engine-less host's file name.
  const std::string webarbor = temp_ / "Webarbor64";
  std::filesystem::copy_file(FakeHostProgram(), webarbor);
  struct Case {
    const char* name;
    std::string host;
    std::function<void(WebViewMangerOptions&)> change;
    std::vector<std::string> extra;  // after the name and the client wait
  };
  const std::string data = temp_ / "XDG_DATA_HOME/Wardline";
  const std::string own_folder = temp_ / "ud";
  const std::string engine = "--core_path=" + StubEngineFolder();
  const Case cases[] = {
      {"local web path",
       FakeHostProgram(),
       [](WebViewMangerOptions& o) { o.local_web_path = u"/srv/pages with space/\"q\""; },
       {"--local_web_path=/srv/pages with space/\"q\"", "--cache_path=" + data + "/c0/User Data", engine}},
      {"forced scale",
       FakeHostProgram(),
       [](WebViewMangerOptions& o) {
         o.forced_scale = 1.5f;
         o.has_forced_scale = true;
       },
       {"--force-device-scale-factor=1.500000", "--cache_path=" + data + "/c1/User Data", engine}},
      {"GPU off",
       FakeHostProgram(),
       [](WebViewMangerOptions& o) { o.disable_gpu = true; },
       {"--disable_gpu=1", "--cache_path=" + data + "/c2/User Data", engine}},
      {"engine path and user data folder",
       FakeHostProgram(),
       [&](WebViewMangerOptions& o) {
         o.engine_path = u"/opt/engine";
         o.user_data_folder = vq::text::from_utf8(own_folder);
       },
       {"--cache_path=" + own_folder, "--core_path=/opt/engine"}},
      {"no engine path, host named Webarbor64",
       webarbor,
       [](WebViewMangerOptions& o) { o.engine_path.clear(); },
       {"--cache_path=" + data + "/c4/User Data", "--core_type=eb"}},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(RecordPath().c_str());
    const std::u16string client = u"c" + vq::text::from_utf8(std::to_string(index++));
    auto options = Options(c.host, client);
    options->host_version = PackHostVersion(11, 2, 1, 1051);
    c.change(*options);
    const RefPtr<WebViewManger> manager = Start(std::move(options));
    ASSERT_TRUE(WaitFor([&] { return !FakeHostStarts().empty(); }));
    std::vector<std::string> expected{"-WebViewMangerSharedName=" + vq::text::to_utf8(SharedNameOf(client)),
                                      "--ClientWaitTimeout=1000"};
    expected.insert(expected.end(), c.extra.begin(), c.extra.end());
    const std::vector<std::string> start = FakeHostStarts().front();
    EXPECT_EQ(std::vector<std::string>(start.begin() + 1, start.end()), expected);
    manager->Uninitialize();
    KillOurProcesses();
  }
}

TEST_F(WebViewMangerTest, ClientsOfOneNameShareOneHostAndAnonymousOnesHaveTheirOwn) {
  const std::vector<std::string> arguments{"--host",   PageHostProgram(), "--engine", StubEngineFolder(),
                                           "--client", "r8i_Probe",       "--views",  "2"};
  vq::platform::testing::ChildProcess first(BuiltProgram("webview_probe"), arguments);
  ASSERT_TRUE(first.started());
  std::optional<std::string> line = first.read_until("views ready");
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, "views ready 1 2");
  vq::platform::testing::ChildProcess second(BuiltProgram("webview_probe"), arguments);
  line = second.read_until("views ready");
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, "views ready 1 2") << "ids are per connection";
  const std::optional<std::string> second_host = second.read_until("host ");
  ASSERT_TRUE(second_host);
  EXPECT_EQ(*second_host, "host 0") << "the second client started no host";
  EXPECT_EQ(OurProcesses(PageHostProgram()).size(), 1u);
  first.close_input();
  second.close_input();
  EXPECT_EQ(first.wait(), 0);
  EXPECT_EQ(second.wait(), 0);
  // The shared host ends on its own once its last client has left; counted
  // below, it would pass for a third host.
  ASSERT_TRUE(WaitFor([&] { return OurProcesses(PageHostProgram()).empty(); }));

  // Two anonymous clients: two names, two hosts.
  RecordingDelegate delegate;
  std::vector<RefPtr<WebView>> views(2);
  std::vector<RefPtr<WebViewManger>> anonymous;
  for (RefPtr<WebView>& view : views) {
    anonymous.push_back(Start(Options(PageHostProgram(), u"")));
    ASSERT_EQ(anonymous.back()->CreateView(vq::win::Hwnd{}, u"about:blank", 0, &delegate, &view), 0);
  }
  EXPECT_NE(anonymous[0]->GetSharedName(), anonymous[1]->GetSharedName());
  EXPECT_TRUE(anonymous[0]->GetSharedName().find(u".WebarborClientAnonymous.") != std::u16string::npos);
  ASSERT_TRUE(WaitFor([&] { return delegate.Count("ready") == 2; }));
  EXPECT_EQ(OurProcesses(PageHostProgram()).size(), 2u);
}

TEST_F(WebViewMangerTest, AnImpostorOnTheHostsNameIsRefused) {
  // Another client holds the instance lock, so this one only polls.
  const vq::platform::NamedLock other_client = vq::platform::NamedLock::try_acquire(SharedNameOf(u"imp"));
  ASSERT_TRUE(other_client.held());
  auto options = Options(PageHostProgram(), u"imp");
  options->connect_timeout = 1;
  const RefPtr<WebViewManger> manager = Start(std::move(options));
  EXPECT_FALSE(manager->IsInstanceOwner());
  RecordingDelegate delegate;
  RefPtr<WebView> view;
  ASSERT_EQ(manager->CreateView(vq::win::Hwnd{}, u"about:blank", 0, &delegate, &view), 0);
  // The owner's host does not come within the connect time-out: said, and
  // polling goes on.
  Advance(1010);
  EXPECT_EQ(errors, (std::vector<HRESULT>{kTimedOut}));
  EXPECT_EQ(manager->GetHostProcessId(), 0) << "only the lock holder starts a host";

  bool request_failed = false;
  manager->AddPendingRequest(42, [&](HRESULT hr, Ipc::IpcItemCursor) { request_failed = hr == kInvalidImageHash; });
  env_.set("VQ_FAKE_HOST_MODE", "listen");
  vq::platform::testing::ChildProcess impostor(FakeHostProgram(),
                                               {"-WebViewMangerSharedName=" + vq::text::to_utf8(SharedNameOf(u"imp"))});
  ASSERT_TRUE(WaitFor([&] { return std::ranges::count(errors, kInvalidImageHash) == 1; }, 10));
  EXPECT_EQ(delegate.Count("detached"), 1);
  EXPECT_TRUE(request_failed);
  EXPECT_FALSE(manager->IsPipeOpen());
}

TEST_F(WebViewMangerTest, AKilledHostIsRestartedWithTheViewsUntilTheBudgetIsSpent) {
  const RefPtr<WebViewManger> manager = Start(Options(PageHostProgram(), u"kills"));
  RecordingDelegate delegate;
  RefPtr<WebView> view;
  ASSERT_EQ(manager->CreateView(vq::win::Hwnd{}, u"about:blank", 0, &delegate, &view), 0);
  view->UpdatePosition(0, 0, 400, 300);
  ASSERT_TRUE(WaitFor([&] { return delegate.Count("ready") == 1; }));
  const uint32_t id = view->GetViewId();
  // Limit 5: five kills are survived, the sixth is reported. The clock moves
  // 10 ms a round, so the 60-second budget never ticks meanwhile.
  for (int kill = 1; kill <= 6; ++kill) {
    SCOPED_TRACE(kill);
    const pid_t host = manager->GetHostProcessId();
    ASSERT_GT(host, 0);
    ASSERT_EQ(::kill(host, SIGKILL), 0);
    if (kill < 6) {
      ASSERT_TRUE(WaitFor([&] { return delegate.Count("restored") == kill; }, 10));
      EXPECT_EQ(delegate.Count("ready"), kill + 1);
      EXPECT_EQ(delegate.Count("detached"), kill);
      EXPECT_EQ(view->GetViewId(), id) << "re-created under its old id";
      EXPECT_NE(manager->GetHostProcessId(), host);
      EXPECT_TRUE(errors.empty());
    } else {
      ASSERT_TRUE(WaitFor([&] { return !errors.empty(); }, 10));
      EXPECT_EQ(errors, (std::vector<HRESULT>{HRESULT_FROM_WIN32(YY::Base::ERROR_BROKEN_PIPE)}));
    }
  }
  EXPECT_TRUE(WaitFor([&] { return OurProcesses(PageHostProgram()).empty(); }, 0)) << "no host after the loss";
  EXPECT_TRUE(manager->IsHostLost());

  // The next view creation connects again.
  RecordingDelegate later;
  RefPtr<WebView> next;
  ASSERT_EQ(manager->CreateView(vq::win::Hwnd{}, u"about:blank", 0, &later, &next), 0);
  EXPECT_FALSE(manager->IsHostLost());
  ASSERT_TRUE(WaitFor([&] { return later.Count("ready") == 1; }, 10));
  EXPECT_GT(manager->GetHostProcessId(), 0);
}

// What the host reported to the views and what their manager sent, in the
// order the manager met them.
class Timeline {
 public:
  class Manager final : public WebViewManger {
   public:
    bool OnViewHostMessage(const Ipc::IpcReceivedMessage& message, HRESULT& result) override {
      if (events)
        events->emplace_back(message.name);
      return WebViewManger::OnViewHostMessage(message, result);
    }
    HRESULT SendIpcMessage(Ipc::IpcMessage message) override {
      if (events)
        events->push_back(Sent(message));
      return WebViewManger::SendIpcMessage(std::move(message));
    }
    std::vector<std::string>* events = nullptr;

   private:
    // "sent <name>", a script as "sent script <text>".
    static std::string Sent(const Ipc::IpcMessage& message) {
      using pagehost::ipc::IPC_View_ExecScriptEx;
      const Ipc::IpcParsedMessage parsed = Ipc::ParseIpcMessage(message);
      IPC_View_ExecScriptEx::Values script{};
      if (parsed.name == IPC_View_ExecScriptEx::kName && IPC_View_ExecScriptEx::Decode(parsed.arguments, &script))
        return "sent script " + vq::text::to_utf8(std::get<1>(script));
      return "sent " + std::string(parsed.name);
    }
  };

  // The position of the `nth` (from 1) event `name`; npos when there is none.
  size_t Find(const std::string& name, int nth) const {
    for (size_t i = 0; i < events.size(); ++i) {
      if (events[i] == name && --nth == 0)
        return i;
    }
    return std::string::npos;
  }
  size_t FindLast(const std::string& name) const {
    for (size_t i = events.size(); i-- > 0;) {
      if (events[i] == name)
        return i;
    }
    return std::string::npos;
  }
  std::string Text() const {
    std::string text;
    for (const std::string& event : events)
      text += event + "\n";
    return text;
  }

  std::vector<std::string> events;
};

TEST_F(WebViewMangerTest, AScriptTheDeadHostNeverRanRunsOnceInItsPageInTheNextHost) {
  // The page's answer to a request goes as a script around the moment its
  // host is killed.
  enum class When { kLossSeen, kLossUnseen, kHostNotReading, kHandledBefore };
  struct Case {
    const char* name;
    std::u16string client;
    When when;
  };
  const Case cases[] = {
      {"sent while the manager reconnects", u"script-reconnecting", When::kLossSeen},
      {"sent on the dead connection before the loss was seen", u"script-unseen", When::kLossUnseen},
      {"taken by a host that dies before reading it", u"script-unread", When::kHostNotReading},
      {"run and confirmed by the host before it was killed", u"script-handled", When::kHandledBefore},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(StubLogPath().c_str());
    Timeline timeline;
    const RefPtr<Timeline::Manager> manager = Start<Timeline::Manager>(Options(PageHostProgram(), c.client));
    manager->events = &timeline.events;
    RecordingDelegate delegate;
    RefPtr<WebView> view;
    ASSERT_EQ(manager->CreateView(vq::win::Hwnd{}, u"about:blank", 0, &delegate, &view), 0);
    const std::string loaded = "IPC_ViewHost_OnMainFrameLoadCompleted";
    ASSERT_TRUE(WaitFor([&] { return timeline.Find(loaded, 1) != std::string::npos; }, 10));
    const pid_t pid = manager->GetHostProcessId();
    const vq::platform::ProcessHandle host = vq::platform::ProcessHandle::open(pid);
    ASSERT_TRUE(host.valid());
    // Handed back to its view or run by the first host, it is never lost.
    std::vector<std::string> lost;
    const auto send = [&] { view->ExecScriptEx(u"answer({\"code\":0})", true, [&lost] { lost.push_back("answer"); }); };
    const std::string ran = "script id=1 flag=1 text=answer({\"code\":0})";
    const auto has_run = [&] { return ReadFile(StubLogPath()).find(ran) != std::string::npos; };
    switch (c.when) {
      case When::kLossSeen:
        ASSERT_TRUE(host.kill());
        ASSERT_TRUE(WaitFor([&] { return !manager->IsPipeOpen(); }, 10));
        send();
        break;
      case When::kLossUnseen:
        ASSERT_TRUE(host.kill());
        // Not pumped meanwhile: the manager's end still looks open.
        ASSERT_EQ(vq::platform::wait_for_single_object(host.handle(), std::chrono::seconds(20)),
                  vq::platform::WAIT_OBJECT_0);
        ASSERT_TRUE(manager->IsPipeOpen());
        send();
        break;
      case When::kHostNotReading:
        // As while the system tears a killed host down: its end takes the
        // write and nobody reads it.
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
        send();
        Pump();
        ASSERT_TRUE(host.kill());
        break;
      case When::kHandledBefore:
        // Killed once the client has its mark's answer: a script the host ran
        // but had not confirmed when it died is handed back and runs again.
        send();
        ASSERT_TRUE(WaitFor([&] { return has_run() && manager->GetUnconfirmedScriptCount() == 0; }, 10));
        ASSERT_TRUE(host.kill());
        break;
    }
    // The new host has made the page anew; a script sent now runs after
    // anything that was to run before it.
    ASSERT_TRUE(WaitFor([&] { return timeline.Find(loaded, 2) != std::string::npos; }, 10)) << timeline.Text();
    view->ExecScriptEx(u"later()", true);
    ASSERT_TRUE(WaitFor([&] { return ReadFile(StubLogPath()).find("text=later()") != std::string::npos; }, 10))
        << timeline.Text() << ReadFile(StubLogPath());
    const std::string log = ReadFile(StubLogPath());
    ASSERT_NE(log.find(ran), std::string::npos) << log;
    EXPECT_LT(log.find(ran), log.find("text=later()")) << log;
    EXPECT_EQ(log.find(ran), log.rfind(ran)) << "run once\n" << log;
    const size_t second_host = log.find("start cache=", log.find("start cache=") + 1);
    ASSERT_NE(second_host, std::string::npos) << log;
    if (c.when == When::kHandledBefore) {
      EXPECT_LT(log.find(ran), second_host) << "by the first host only\n" << log;
    } else {
      EXPECT_GT(log.find(ran), second_host) << log;
      // Sent to the new host once its page had loaded there.
      EXPECT_GT(timeline.FindLast("sent script answer({\"code\":0})"), timeline.Find(loaded, 2)) << timeline.Text();
    }
    ASSERT_TRUE(WaitFor([&] { return manager->GetUnconfirmedScriptCount() == 0; }, 10));
    manager->Uninitialize();
    Pump();
    EXPECT_TRUE(lost.empty()) << lost.size();
    EXPECT_TRUE(errors.empty());
    KillOurProcesses();
  }
}

TEST_F(WebViewMangerTest, ScriptsForAPageThatFailsToLoadInTheNextHostAreToldUntilAPageLoads) {
  // Offline: the view's page loads in no host from now on. A script waiting
  // for it in the next host is told at once when the load fails there.
  enum class Held { kSentWhileReconnecting, kTakenUnreadByTheKilledHost };
  struct Case {
    const char* name;
    std::u16string client;
    Held held;
  };
  const Case cases[] = {
      {"sent while the manager reconnects", u"failed-reconnecting", Held::kSentWhileReconnecting},
      {"taken, unread, by the killed host", u"failed-unread", Held::kTakenUnreadByTheKilledHost},
  };
  const std::string loaded = "IPC_ViewHost_OnMainFrameLoadCompleted";
  const std::string failed = "IPC_ViewHost_OnNavigateError";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(StubLogPath().c_str());
    const RefPtr<WebViewManger> manager = Start(Options(PageHostProgram(), c.client));
    RecordingDelegate delegate;
    RefPtr<WebView> view;
    ASSERT_EQ(manager->CreateView(vq::win::Hwnd{}, u"about:blank", 0, &delegate, &view), 0);
    ASSERT_TRUE(WaitFor([&] { return delegate.Count(loaded) == 1; }, 10));
    view->Navigate(u"stub:fail?code=-105");
    ASSERT_TRUE(WaitFor([&] { return delegate.Count(failed) > 0; }, 10));
    const pid_t pid = manager->GetHostProcessId();
    std::vector<std::string> lost;
    const auto send = [&](const char* name) {
      view->ExecScriptEx(vq::text::from_utf8(name) + u"()", true, [&lost, name] { lost.push_back(name); });
    };
    switch (c.held) {
      case Held::kSentWhileReconnecting:
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        ASSERT_TRUE(WaitFor([&] { return !manager->IsPipeOpen(); }, 10));
        send("answer");
        break;
      case Held::kTakenUnreadByTheKilledHost:
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
        send("answer");
        Pump();
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        break;
    }
    ASSERT_TRUE(WaitFor([&] { return !lost.empty(); }, 10)) << ReadFile(StubLogPath());
    EXPECT_EQ(lost, std::vector<std::string>{"answer"});
    EXPECT_EQ(delegate.Count(loaded), 1) << "no page of the view has loaded since";

    // Until a page of the view loads, what is sent is told at once.
    send("meanwhile");
    ASSERT_TRUE(WaitFor([&] { return lost.size() == 2; }, 10));
    EXPECT_EQ(lost.back(), "meanwhile");
    view->Navigate(u"about:blank");
    ASSERT_TRUE(WaitFor([&] { return delegate.Count(loaded) == 2; }, 10));
    send("after");
    ASSERT_TRUE(WaitFor(
        [&] {
          return manager->GetUnconfirmedScriptCount() == 0 &&
                 ReadFile(StubLogPath()).find("text=after()") != std::string::npos;
        },
        10));
    const std::string log = ReadFile(StubLogPath());
    EXPECT_EQ(log.find("text=answer()"), std::string::npos) << log;
    EXPECT_EQ(log.find("text=meanwhile()"), std::string::npos) << log;
    manager->Uninitialize();
    view.Reset();
    Pump();
    EXPECT_EQ(lost, (std::vector<std::string>{"answer", "meanwhile"})) << "once each";
    EXPECT_TRUE(errors.empty());
    KillOurProcesses();
  }
}

TEST_F(WebViewMangerTest, AScriptNoHostConfirmsTellsItsSenderOnce) {
  // Scripts "s1", "s2"... whose senders note their names when they are lost.
  enum class Way {
    kRefusedAsTheHostIsBehind,
    kConfirmed,
    kHeldWhenTheHostIsLostForGood,
    kPastTheViewsBound,
    kPastTheHostsBound,
    kViewClosed,
    kManagerTakenDown
  };
  struct Case {
    const char* name;
    std::u16string client;
    Way way;
    std::vector<std::string> lost;
  };
  const std::string one_more = "s" + std::to_string(kMaxHeldScripts + 1);
  const Case cases[] = {
      {"run and confirmed by its host", u"lost-none", Way::kConfirmed, {}},
      {"held in its view when the host is lost past the budget",
       u"lost-budget",
       Way::kHeldWhenTheHostIsLostForGood,
       {"s1"}},
      {"one more than a view holds while its page is made anew",
       u"lost-view-bound",
       Way::kPastTheViewsBound,
       {one_more}},
      {"the oldest of one more than a host leaves unconfirmed", u"lost-host-bound", Way::kPastTheHostsBound, {"s1"}},
      {"held in its view when the view closes", u"lost-closed", Way::kViewClosed, {"s1"}},
      {"refused as its host is behind", u"lost-busy", Way::kRefusedAsTheHostIsBehind, {"s4"}},
      {"unconfirmed when the manager is taken down", u"lost-down", Way::kManagerTakenDown, {"s1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(StubLogPath().c_str());
    auto options = Options(PageHostProgram(), c.client);
    if (c.way == Way::kHeldWhenTheHostIsLostForGood)
      options->reconnect_limit = 0;
    const RefPtr<WebViewManger> manager = Start(std::move(options));
    RecordingDelegate delegate;
    RefPtr<WebView> view;
    ASSERT_EQ(manager->CreateView(vq::win::Hwnd{}, u"about:blank", 0, &delegate, &view), 0);
    const std::string loaded = "IPC_ViewHost_OnMainFrameLoadCompleted";
    ASSERT_TRUE(WaitFor([&] { return delegate.Count(loaded) == 1; }, 10));
    const pid_t pid = manager->GetHostProcessId();
    std::vector<std::string> lost;
    const auto send = [&](size_t count, size_t padding = 0) {
      for (size_t n = 1; n <= count; ++n) {
        const std::string name = "s" + std::to_string(n);
        const std::u16string text = u"run(" + vq::text::from_utf8(name) + u")" + std::u16string(padding, u' ');
        view->ExecScriptEx(text, true, [&lost, name] { lost.push_back(name); });
      }
    };
    const auto ran = [&](const std::string& name) {
      return ReadFile(StubLogPath()).find("text=run(" + name + ")") != std::string::npos;
    };
    bool host_stays = false;
    switch (c.way) {
      case Way::kConfirmed:
        send(1);
        host_stays = true;
        break;
      case Way::kHeldWhenTheHostIsLostForGood:
        // Taken, unread, by a host that then dies: back in its view, which
        // no host will make anew.
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
        send(1);
        Pump();
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        ASSERT_TRUE(WaitFor([&] { return !errors.empty(); }, 10));
        break;
      case Way::kPastTheViewsBound:
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        ASSERT_TRUE(WaitFor([&] { return !manager->IsPipeOpen(); }, 10));
        send(kMaxHeldScripts + 1);
        ASSERT_TRUE(WaitFor([&] { return delegate.Count(loaded) == 2; }, 10));
        host_stays = true;
        break;
      case Way::kPastTheHostsBound:
        // A host that reads nothing confirms nothing.
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
        send(kMaxHeldScripts + 1);
        ASSERT_EQ(::kill(pid, SIGCONT), 0);
        host_stays = true;
        break;
      case Way::kRefusedAsTheHostIsBehind:
        // Scripts of 3 MiB to a host that reads nothing: the first is being
        // written, two wait behind it, and a fourth would leave more than
        // the 8 MiB a connection lets wait.
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
        send(4, 3u << 19);
        ASSERT_EQ(::kill(pid, SIGCONT), 0);
        host_stays = true;
        break;
      case Way::kViewClosed:
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        ASSERT_TRUE(WaitFor([&] { return !manager->IsPipeOpen(); }, 10));
        send(1);
        view->Close();
        break;
      case Way::kManagerTakenDown:
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
        send(1);
        Pump();
        manager->Uninitialize();
        break;
    }
    if (host_stays) {
      // Everything sent has had its fate.
      ASSERT_TRUE(WaitFor([&] { return manager->GetUnconfirmedScriptCount() == 0; }, 10));
    }
    EXPECT_TRUE(WaitFor([&] { return lost.size() >= c.lost.size(); }, 10));
    Pump();
    EXPECT_EQ(lost, c.lost);
    // The host has a script given up for unconfirmed already; the others
    // never reach a page.
    if (c.way != Way::kPastTheHostsBound) {
      for (const std::string& name : c.lost) {
        EXPECT_FALSE(ran(name)) << name;
      }
    }
    if (host_stays) {
      EXPECT_TRUE(ran("s1")) << ReadFile(StubLogPath());
    }
    // Nothing more, however the rest ends.
    manager->Uninitialize();
    view.Reset();
    Pump();
    EXPECT_EQ(lost, c.lost) << "once";
    KillOurProcesses();
  }
}

TEST_F(WebViewMangerTest, AHostThatNeverListensIsKilledAndStartedAgain) {
  auto options = Options(FakeHostProgram(), u"silent");
  options->connect_timeout = 1;
  const RefPtr<WebViewManger> manager = Start(std::move(options));
  ASSERT_TRUE(WaitFor([&] { return manager->GetHostProcessId() != 0; }, 10));
  const pid_t first = manager->GetHostProcessId();
  ASSERT_TRUE(WaitFor([&] { return FakeHostStarts().size() >= 2; }));
  EXPECT_TRUE(WaitFor([&] { return Gone(first); }, 0));
  EXPECT_TRUE(errors.empty());
}

TEST_F(WebViewMangerTest, CookieQueriesOfOneUrlShareOneRequest) {
  const RefPtr<WebViewManger> manager = Start(Options(PageHostProgram(), u"cookies"));
  const RefPtr<CookieOperation> first = manager->GetCookieEx(u"https://account.example/");
  const RefPtr<CookieOperation> second = manager->GetCookieEx(u"https://account.example/");
  EXPECT_EQ(first.Get(), second.Get());
  ASSERT_TRUE(WaitFor([&] { return first->GetStatus() != AsyncStatus::Started; }, 10));
  EXPECT_EQ(first->GetStatus(), AsyncStatus::Completed);
  EXPECT_TRUE(first->GetResults().empty());
  // The engine's log shows each command's record in hexadecimal.
  const std::string log = ReadFile(StubLogPath());
  const std::string url_hex = "68747470733a2f2f6163636f756e742e6578616d706c652f";  // https://account.example/
  size_t asked = 0;
  for (size_t at = log.find(url_hex); at != std::string::npos; at = log.find(url_hex, at + 1))
    ++asked;
  EXPECT_EQ(asked, 1u);
  // Answered: the next query asks again.
  EXPECT_NE(manager->GetCookieEx(u"https://account.example/").Get(), first.Get());

  // Leaving does not stop the host: it ends once it sees no client is left.
  const int32_t host = manager->GetHostProcessId();
  ASSERT_GT(host, 0);
  manager->Uninitialize();
  EXPECT_FALSE(Gone(host));
  EXPECT_TRUE(WaitFor([&] { return Gone(host); }, 0));
}

TEST_F(WebViewMangerTest, CookieQueriesEndOnTimeOutAndOnALostConnection) {
  // The stand-in listens as the host would but never answers.
  env_.set("VQ_FAKE_HOST_MODE", "listen");
  const RefPtr<WebViewManger> manager = Start(Options(FakeHostProgram(), u"quiet"));
  ASSERT_TRUE(WaitFor([&] { return manager->IsPipeOpen(); }, 10));
  const RefPtr<CookieOperation> timed = manager->GetCookieEx(u"https://a.example/");
  Advance(4900);
  EXPECT_EQ(timed->GetStatus(), AsyncStatus::Started);
  Advance(200);
  EXPECT_EQ(timed->GetErrorCode(), kTimedOut);

  const RefPtr<CookieOperation> dropped = manager->GetCookieEx(u"https://a.example/");
  EXPECT_NE(dropped.Get(), timed.Get());
  ASSERT_EQ(::kill(manager->GetHostProcessId(), SIGKILL), 0);
  ASSERT_TRUE(WaitFor([&] { return dropped->GetStatus() != AsyncStatus::Started; }, 10));
  EXPECT_EQ(dropped->GetErrorCode(), kCanceled);

  // From another thread: an unwrapping operation that ends as the inner one.
  std::promise<RefPtr<CookieOperation>> asked;
  std::thread([&] { asked.set_value(manager->GetCookieEx(u"https://b.example/")); }).join();
  const RefPtr<CookieOperation> outer = asked.get_future().get();
  Pump();
  EXPECT_EQ(outer->GetStatus(), AsyncStatus::Started);
  manager->Uninitialize();
  EXPECT_EQ(outer->GetErrorCode(), kCanceled);
}

TEST_F(WebViewMangerTest, HostsThatCannotStartSpendTheBudgetThenTheHostIsLostUntilAskedAgain) {
  // As without a display server, every start fails: the budget's starts,
  // one loss said, and from then on a start only when a view asks for the
  // host after the wait.
  struct Case {
    const char* name;
    std::u16string client;
    std::string host;
    const char* mode;
    uint32_t connect_timeout;
    HRESULT error;
    bool told_late = false;  // each start told once its host has listened a while
  };
  const HRESULT broken = HRESULT_FROM_WIN32(YY::Base::ERROR_BROKEN_PIPE);
  const Case cases[] = {
      {"launch refused", u"unstartable-missing", temp_ / "missing/PageHost64", nullptr, 30,
       HRESULT_FROM_WIN32(YY::Base::ERROR_FILE_NOT_FOUND)},
      {"ends at once", u"unstartable-exit", FakeHostProgram(), "exit", 30, kHostEndedUnconnected},
      {"accepts, and ends before it makes a view", u"unstartable-accept", FakeHostProgram(), "accept-exit", 30, broken},
      {"accepts, and has ended by the time its peer is checked", u"unstartable-accept-unseen", FakeHostProgram(),
       "accept-exit-unseen", 30, broken},
      {"accepts and ends, its start told late", u"unstartable-accept-late", FakeHostProgram(), "accept-exit", 30,
       broken, true},
      {"never accepts", u"unstartable-silent", FakeHostProgram(), "silent", 1, kTimedOut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    errors.clear();
    env_.set("VQ_FAKE_HOST_MODE", c.mode);
    auto options = Options(c.host, c.client);
    options->host_version = PackHostVersion(11, 2, 1, 1051);
    options->connect_timeout = c.connect_timeout;
    auto starts = std::make_shared<std::atomic<int>>(0);
    const std::string socket = vq::platform::pipe_socket_path(SharedNameOf(c.client));
    options->launcher = [starts, socket, late = c.told_late](const vq::platform::SpawnOptions& spawn) {
      ++*starts;
      const vq::platform::SpawnResult started = vq::platform::spawn_detached(spawn);
      // Long enough for the manager's polls to find the host, had they run.
      if (late) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!std::filesystem::exists(socket) && std::chrono::steady_clock::now() < give_up)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
      }
      return started;
    };
    const uint32_t limit = options->reconnect_limit;
    const RefPtr<WebViewManger> manager = Start(std::move(options));
    RecordingDelegate delegate;
    std::vector<RefPtr<WebView>> views(3);
    ASSERT_EQ(manager->CreateView(vq::win::Hwnd{}, u"about:blank", 0, &delegate, &views[0]), 0);
    std::vector<std::string> lost;
    views[0]->ExecScriptEx(u"answer()", true, [&lost] { lost.push_back("answer"); });

    ASSERT_TRUE(WaitFor([&] { return !errors.empty(); }));
    EXPECT_EQ(errors, std::vector<HRESULT>{c.error});
    EXPECT_EQ(starts->load(), static_cast<int>(limit) + 1);
    EXPECT_TRUE(manager->IsHostLost());
    ASSERT_TRUE(WaitFor([&] { return !lost.empty(); }, 0));
    EXPECT_EQ(lost, std::vector<std::string>{"answer"}) << "told once, while nothing runs it";

    // A view made while the next start still waits finds the host lost.
    ASSERT_EQ(manager->CreateView(vq::win::Hwnd{}, u"about:blank", 0, &delegate, &views[1]), 0);
    EXPECT_TRUE(manager->IsHostLost());
    // Nothing asks for the host: two minutes start nothing and say nothing.
    const int64_t until = NowMs() + 120'000;
    ASSERT_TRUE(WaitFor([&] { return NowMs() >= until; }, 5000));
    EXPECT_EQ(starts->load(), static_cast<int>(limit) + 1);
    EXPECT_EQ(errors.size(), 1u);

    // Asked again after the wait: one start, and its failure is said at once.
    ASSERT_EQ(manager->CreateView(vq::win::Hwnd{}, u"about:blank", 0, &delegate, &views[2]), 0);
    ASSERT_TRUE(WaitFor([&] { return errors.size() == 2; }));
    EXPECT_EQ(errors.back(), c.error);
    EXPECT_EQ(starts->load(), static_cast<int>(limit) + 2);
    EXPECT_TRUE(manager->IsHostLost());
    EXPECT_EQ(manager->GetHostProcessId(), 0);
    manager->Uninitialize();
    KillOurProcesses();
  }
}

TEST_F(WebViewMangerTest, ViewsOfAHostThatCouldNotStartAreMadeInTheFirstHostThatDoes) {
  // The budget's starts end at once; the one asked for later is the host.
  env_.set("VQ_FAKE_HOST_MODE", "exit");
  auto options = Options(PageHostProgram(), u"unstartable-then-up");
  auto starts = std::make_shared<std::atomic<int>>(0);
  const int failing = static_cast<int>(options->reconnect_limit) + 1;
  options->launcher = [starts, failing](const vq::platform::SpawnOptions& spawn) {
    vq::platform::SpawnOptions started = spawn;
    if (++*starts <= failing)
      started.program = FakeHostProgram();
    return vq::platform::spawn_detached(started);
  };
  const RefPtr<WebViewManger> manager = Start(std::move(options));
  RecordingDelegate first;
  RefPtr<WebView> waiting;
  ASSERT_EQ(manager->CreateView(vq::win::Hwnd{}, u"about:blank", 0, &first, &waiting), 0);
  ASSERT_TRUE(WaitFor([&] { return !errors.empty(); }));
  EXPECT_EQ(errors, std::vector<HRESULT>{kHostEndedUnconnected});
  // Sent while the host is lost: it waits for the view's page.
  std::vector<std::string> lost;
  waiting->ExecScriptEx(u"answer()", true, [&lost] { lost.push_back("answer"); });

  const int64_t until = NowMs() + 120'000;
  ASSERT_TRUE(WaitFor([&] { return NowMs() >= until; }, 5000));
  RecordingDelegate second;
  RefPtr<WebView> asking;
  ASSERT_EQ(manager->CreateView(vq::win::Hwnd{}, u"about:blank", 0, &second, &asking), 0);
  const std::string loaded = "IPC_ViewHost_OnMainFrameLoadCompleted";
  ASSERT_TRUE(WaitFor([&] { return first.Count(loaded) == 1 && second.Count(loaded) == 1; }, 10))
      << "both views are made in the host";
  ASSERT_TRUE(WaitFor([&] { return ReadFile(StubLogPath()).find("text=answer()") != std::string::npos; }, 10));
  EXPECT_EQ(starts->load(), failing + 1);
  EXPECT_TRUE(lost.empty());
  EXPECT_EQ(errors.size(), 1u);
}

}  // namespace
}  // namespace Webarbor::testing
