// PageHost64 on the Qt engine, on an X server of the test's own, with pages
// from a test HTTP server: page loads and their events, the page's external
// function, load errors, new windows, a renderer's end, cookies, and the
// view's window embedded into a plain X window.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "pagehost/cookie_text.h"
#include "pagehost/host_process_test_support.h"
#include "pagehost/page_client_test_support.h"
#include "pagehost/qtengine/plain_x_window_test_support.h"
#include "pagehost/qtengine/qt_engine_test_support.h"
#include "pageipc/ipc_catalogue.h"
#include "platform/folders/folders.h"
#include "platform/net/testing/test_http_server.h"
#include "platform/process/missing_tool_test_support.h"
#include "platform/text/utf.h"
#include "platform/window/headless_compositor.h"
#include "platform/window/x11/xvfb_server.h"

namespace {

using namespace pagehost::ipc;
using pagehost::testing::DecodeMessage;
using pagehost::testing::DropFiles;
using pagehost::testing::HostFolders;
using pagehost::testing::HostProcess;
using pagehost::testing::HostProgram;
using pagehost::testing::PlainXWindow;
using pagehost::testing::PressChord;
using pagehost::testing::RawPageClient;
using pagehost::testing::Renderers;
using vq::net::testing::HttpResponse;
using vq::net::testing::TestHttpServer;
using Webarbor::Ipc::IpcMessage;

constexpr char16_t kSharedName[] = u"1.WebarborClient.qtengine";
constexpr auto kPageWait = std::chrono::seconds(30);

std::string QtEngineFolder() { return vq::platform::join_path(vq::platform::program_folder(), "Utils/cef/brz"); }

HttpResponse Html(const std::string& body, std::vector<std::pair<std::string, std::string>> headers = {}) {
  HttpResponse response;
  response.body = "<!DOCTYPE html><html>" + body + "</html>";
  headers.emplace_back("Content-Type", "text/html; charset=utf-8");
  response.headers = std::move(headers);
  return response;
}

std::string Name(const IpcMessage& message) { return std::string(Webarbor::Ipc::ParseIpcMessage(message).name); }

std::vector<CookieHelper::CookieItem> Cookies(const IpcMessage& answer) {
  CookieHelper::CookieSet set;
  if (const auto values = DecodeMessage<IPC_Process_GetCookie>(answer))
    set.Parse(std::get<1>(*values));
  return set.items;
}

// The Cookie header of the first request for `path`.
std::string CookieSentTo(const TestHttpServer& server, const std::string& path) {
  for (const auto& request : server.requests()) {
    if (request.target == path)
      return request.header("Cookie");
  }
  return "(no request)";
}

class QtEngineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { xvfb_ = vq::win::x11::XvfbServer::start({}, &why_).release(); }
  static void TearDownTestSuite() {
    delete xvfb_;
    xvfb_ = nullptr;
  }

  void SetUp() override {
    if (!xvfb_)
      VQ_SKIP_MISSING_TOOL() << "no X server: " << why_;
    ASSERT_TRUE(server_.ok()) << server_.error();
    server_.Handle("/page", Html("<head><title>Test page</title></head><body><p>A page</p></body>"));
    ASSERT_TRUE(StartHost());
  }

  // Switches of the host besides the page server's own.
  virtual std::vector<std::string> MoreSwitches() const { return {}; }

  bool StartHost() {
    std::vector<std::string> environment = folders_.Environment();
    for (const auto& [name, value] : pagehost::testing::QtHostEnvironment(xvfb_->display()))
      environment.push_back(name + "=" + value);
    std::vector<std::string> switches{"-WebViewMangerSharedName=1.WebarborClient.qtengine",
                                      "--core_path=" + QtEngineFolder(), "--ClientWaitTimeout=2000"};
    for (const std::string& more : MoreSwitches())
      switches.push_back(more);
    if (!host_.Start(HostProgram(), switches, environment))
      return false;
    setenv("XDG_RUNTIME_DIR", folders_.temp().path().c_str(), 1);
    const bool connected = client_.Connect(kSharedName, kPageWait);
    unsetenv("XDG_RUNTIME_DIR");
    return connected && client_.ReceiveNamed(IPC_WebViewServerInstance_OnInitReady::kName, nullptr, kPageWait);
  }

  // Creates view `id` showing `url`; its window, once the engine made it.
  std::optional<uint64_t> CreateView(uint32_t id, const std::string& url, uint64_t parent = 0) {
    const std::u16string options = vq::text::from_utf8("{\"url\":\"" + url + "\",\"transparent\":false}");
    if (!client_.SendMessage<IPC_Process_CreateView>(id, parent, 0, 0, 0, 0, options))
      return std::nullopt;
    const auto ready = Next(IPC_ViewHost_OnInitViewReady::kName);
    if (!ready)
      return std::nullopt;
    return std::get<1>(*DecodeMessage<IPC_ViewHost_OnInitViewReady>(*ready));
  }

  // The next message named `name`; the names passed on the way are added
  // to seen_.
  std::optional<IpcMessage> Next(std::string_view name) {
    std::vector<std::string> skipped;
    auto message = client_.ReceiveNamed(name, &skipped, kPageWait);
    seen_.insert(seen_.end(), skipped.begin(), skipped.end());
    if (message)
      seen_.emplace_back(name);
    return message;
  }
  // Every message up to and with the first named `name`; empty when it
  // does not come.
  std::vector<IpcMessage> Until(std::string_view name) {
    std::vector<IpcMessage> messages;
    const auto give_up = std::chrono::steady_clock::now() + kPageWait;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
      auto message = left.count() > 0 ? client_.Receive(left) : std::nullopt;
      if (!message)
        return {};
      seen_.push_back(Name(*message));
      messages.push_back(*message);
      if (seen_.back() == name)
        return messages;
    }
  }
  std::string Seen() const {
    std::string text;
    for (const std::string& name : seen_)
      text += name + "\n";
    return text;
  }

  void RunScript(uint32_t id, const std::u16string& script) {
    ASSERT_TRUE(client_.SendMessage<IPC_View_ExecScriptEx>(id, script, 0));
  }
  // A round trip through the host and view 1's page: what was sent before
  // has been handled when this returns.
  void RoundTrip() {
    RunScript(1, u"PageHost.call('mark', '', '', '')");
    ASSERT_TRUE(Next(IPC_ViewHost_AppCmdInvoke::kName)) << Seen();
  }
  // View 1 shows `path` of the test server, loaded.
  void Load(const std::string& path) {
    ASSERT_TRUE(CreateView(1, server_.url(path)));
    ASSERT_FALSE(Until(IPC_ViewHost_OnMainFrameLoadCompleted::kName).empty()) << Seen();
  }
  // The client leaves and the host ends with 0.
  void Leave() {
    client_.Close();
    ASSERT_EQ(host_.Wait(std::chrono::seconds(30)), 0) << folders_.LogText();
  }
  // The Cookie header a page of the test server is sent, loaded in view 1.
  std::string CookiesAPageIsSent() {
    server_.Handle("/next", Html("<head><title>Next</title></head>"));
    Load("/next");
    return CookieSentTo(server_, "/next");
  }
  // "name=value" of the cookies a read through the host shows for the test
  // server, sorted.
  std::vector<std::string> ReadThroughTheHost() {
    std::vector<std::string> read;
    EXPECT_TRUE(
        client_.SendMessage<IPC_Process_GetCookie>(std::u16string(), vq::text::from_utf8(server_.url("/")), 0u));
    const auto answer = Next(IPC_Process_GetCookie::kName);
    EXPECT_TRUE(answer) << Seen() << folders_.LogText();
    if (!answer)
      return read;
    for (const CookieHelper::CookieItem& item : Cookies(*answer))
      read.push_back(vq::text::to_utf8(item.name + u"=" + item.value));
    std::sort(read.begin(), read.end());
    return read;
  }

  static vq::win::x11::XvfbServer* xvfb_;
  static std::string why_;
  TestHttpServer server_{TestHttpServer::Options{{"127.0.0.1", "127.0.0.2"}}};
  HostFolders folders_;
  HostProcess host_;
  RawPageClient client_;
  std::vector<std::string> seen_;
};

vq::win::x11::XvfbServer* QtEngineTest::xvfb_ = nullptr;
std::string QtEngineTest::why_;

TEST_F(QtEngineTest, APageLoadReportsItsEventsInOrder) {
  const auto window = CreateView(1, server_.url("/page"));
  ASSERT_TRUE(window) << Seen() << folders_.LogText();
  EXPECT_NE(*window, 0u);
  EXPECT_EQ(folders_.Logged(u"the engine runs as root: its sandbox is off"), ::geteuid() == 0) << folders_.LogText();
  const std::vector<IpcMessage> load = Until(IPC_ViewHost_OnMainFrameLoadCompleted::kName);
  ASSERT_FALSE(load.empty()) << Seen();
  const std::u16string url = vq::text::from_utf8(server_.url("/page"));
  std::vector<std::string> names;
  for (const IpcMessage& message : load)
    names.push_back(Name(message));
  const auto at = [&](std::string_view name) {
    return static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
  };
  ASSERT_LT(at(IPC_ViewHost_OnCommandStateChange::kName) + 1, names.size()) << Seen();
  const size_t state = at(IPC_ViewHost_OnCommandStateChange::kName);
  EXPECT_EQ(std::get<1>(*DecodeMessage<IPC_ViewHost_OnCommandStateChange>(load[state])), 2) << "command 2 first";
  ASSERT_EQ(names[state + 1], IPC_ViewHost_OnCommandStateChange::kName) << Seen();
  EXPECT_EQ(std::get<1>(*DecodeMessage<IPC_ViewHost_OnCommandStateChange>(load[state + 1])), 1);
  ASSERT_LT(at(IPC_ViewHost_OnUrlChange::kName), names.size()) << Seen();
  EXPECT_EQ(std::get<1>(*DecodeMessage<IPC_ViewHost_OnUrlChange>(load[at(IPC_ViewHost_OnUrlChange::kName)])), url);
  ASSERT_LT(at(IPC_ViewHost_OnDocumentComplete::kName), names.size()) << Seen();
  EXPECT_LT(at(IPC_ViewHost_OnUrlChange::kName), at(IPC_ViewHost_OnDocumentComplete::kName));
  EXPECT_EQ(
      std::get<2>(*DecodeMessage<IPC_ViewHost_OnDocumentComplete>(load[at(IPC_ViewHost_OnDocumentComplete::kName)])),
      url);
  EXPECT_EQ(std::get<1>(*DecodeMessage<IPC_ViewHost_OnMainFrameLoadCompleted>(load.back())), url);
  bool titled = false;
  for (const IpcMessage& message : load) {
    if (auto title = DecodeMessage<IPC_ViewHost_OnTitleChange>(message))
      titled = titled || std::get<1>(*title) == u"Test page";
  }
  while (!titled) {
    const auto title = Next(IPC_ViewHost_OnTitleChange::kName);
    ASSERT_TRUE(title) << "no title \"Test page\"\n" << Seen();
    titled = std::get<1>(*DecodeMessage<IPC_ViewHost_OnTitleChange>(*title)) == u"Test page";
  }
}

TEST_F(QtEngineTest, ThePageFunctionReachesTheClientFromTheMainFrameOnly) {
  server_.Handle("/framed", Html("<head><title>Framed</title></head><body><iframe src=\"" +
                                 server_.url("/inner", "127.0.0.2") + "\"></iframe></body>"));
  // The cross-origin frame tries the function and reports what it sees.
  server_.Handle("/inner", Html("<body><script>var seen = typeof PageHost + ',' + typeof qt;"
                                "try { PageHost.call('frame', '', '', ''); } catch (e) {}"
                                "fetch('/probe?' + seen);</script></body>"));
  ASSERT_NO_FATAL_FAILURE(Load("/framed"));
  const auto give_up = std::chrono::steady_clock::now() + kPageWait;
  std::string probe;
  while (probe.empty() && std::chrono::steady_clock::now() < give_up) {
    for (const auto& request : server_.requests()) {
      if (request.target.starts_with("/probe?"))
        probe = request.target.substr(7);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(probe, "undefined,undefined") << "the frame sees neither the function nor the channel";

  RunScript(1, u"PageHost.call('', 'openUrl', '[0,\"{}\"]', '')");
  const auto call = Next(IPC_ViewHost_AppCmdInvoke::kName);
  ASSERT_TRUE(call) << Seen();
  EXPECT_EQ(*DecodeMessage<IPC_ViewHost_AppCmdInvoke>(*call),
            IPC_ViewHost_AppCmdInvoke::Values(1, u"", u"openUrl", u"[0,\"{}\"]", u""));
  EXPECT_EQ(std::count(seen_.begin(), seen_.end(), IPC_ViewHost_AppCmdInvoke::kName), 1) << Seen();
}

TEST_F(QtEngineTest, ARefusedConnectionIsANavigationErrorWithANegativeCode) {
  const vq::net::testing::RefusingPort refusing;
  const std::string url = "http://127.0.0.1:" + std::to_string(refusing.port()) + "/";
  ASSERT_TRUE(CreateView(1, url));
  const auto error = Next(IPC_ViewHost_OnNavigateError::kName);
  ASSERT_TRUE(error) << Seen();
  const auto values = *DecodeMessage<IPC_ViewHost_OnNavigateError>(*error);
  EXPECT_EQ(std::get<2>(values), vq::text::from_utf8(url));
  EXPECT_LT(std::get<4>(values), 0) << "Chromium's own code";
}

TEST_F(QtEngineTest, ANewWindowIsReportedAndNeverOpened) {
  ASSERT_NO_FATAL_FAILURE(Load("/page"));
  RunScript(1, u"window.open('" + vq::text::from_utf8(server_.url("/other")) + u"')");
  const auto opened = Next(IPC_ViewHost_OnNewWindow3::kName);
  ASSERT_TRUE(opened) << Seen();
  EXPECT_EQ(std::get<5>(*DecodeMessage<IPC_ViewHost_OnNewWindow3>(*opened)),
            vq::text::from_utf8(server_.url("/other")));
  // A view made for the window would announce itself; give it the time.
  ASSERT_TRUE(client_.SendRequest<IPC_View_Refresh>(7, 1u));
  ASSERT_FALSE(Until(IPC_ViewHost_OnMainFrameLoadCompleted::kName).empty()) << Seen();
  EXPECT_EQ(std::count(seen_.begin(), seen_.end(), IPC_ViewHost_OnInitViewReady::kName), 1) << Seen();
  for (const auto& request : server_.requests())
    EXPECT_NE(request.target, "/other");
}

TEST_F(QtEngineTest, ADownloadAPageStartsIsReportedAndCancelled) {
  server_.Handle("/file.bin", HttpResponse{200,
                                           std::string(4096, 'x'),
                                           {{"Content-Type", "application/octet-stream"},
                                            {"Content-Disposition", "attachment; filename=\"file.bin\""}}});
  ASSERT_NO_FATAL_FAILURE(Load("/page"));
  RunScript(1, u"location.href = '/file.bin'");
  const auto download = Next(IPC_ViewHost_OnDownloadUrl::kName);
  ASSERT_TRUE(download) << Seen();
  EXPECT_EQ(std::get<1>(*DecodeMessage<IPC_ViewHost_OnDownloadUrl>(*download)),
            vq::text::from_utf8(server_.url("/file.bin")));
  RoundTrip();
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folders_.temp().path()))
    EXPECT_NE(entry.path().filename(), "file.bin") << "nothing was saved";
}

TEST_F(QtEngineTest, ARendererThatDiesIsReported) {
  ASSERT_NO_FATAL_FAILURE(Load("/page"));
  std::vector<pid_t> renderers;
  const auto give_up = std::chrono::steady_clock::now() + kPageWait;
  while ((renderers = Renderers(host_.pid())).empty() && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_FALSE(renderers.empty());
  std::string killed;
  for (pid_t renderer : renderers) {
    killed += std::to_string(renderer) + " ";
    ::kill(renderer, SIGKILL);
  }
  EXPECT_TRUE(Next(IPC_ViewHost_OnRenderGone::kName)) << "killed " << killed << "\n" << Seen();
}

TEST_F(QtEngineTest, CookiesOfPagesAndOfTheClientAreReadAndDeleted) {
  server_.Handle("/cookie", Html("<head><title>Cookie</title></head>", {{"Set-Cookie", "sid=abc; Path=/; HttpOnly"}}));
  ASSERT_NO_FATAL_FAILURE(Load("/cookie"));
  const std::u16string address = vq::text::from_utf8(server_.url("/"));
  ASSERT_TRUE(client_.SendMessage<IPC_Process_GetCookie>(std::u16string(), address, 0u));
  const auto answer = Next(IPC_Process_GetCookie::kName);
  ASSERT_TRUE(answer) << Seen();
  const std::vector<CookieHelper::CookieItem> items = Cookies(*answer);
  ASSERT_EQ(items.size(), 1u) << vq::text::to_utf8(std::get<1>(*DecodeMessage<IPC_Process_GetCookie>(*answer)));
  EXPECT_EQ(items[0].name, u"sid");
  EXPECT_EQ(items[0].value, u"abc");
  EXPECT_EQ(items[0].httponly, 1);

  const std::u16string other = vq::text::from_utf8(server_.url("/", "127.0.0.2"));
  ASSERT_TRUE(client_.SendMessage<IPC_Process_SetCookie>(std::u16string(), other, std::u16string(u"token=xyz")));
  ASSERT_TRUE(client_.SendMessage<IPC_Process_GetCookie>(std::u16string(), other, 0u));
  const auto set = Next(IPC_Process_GetCookie::kName);
  ASSERT_TRUE(set) << Seen();
  ASSERT_EQ(Cookies(*set).size(), 1u);
  EXPECT_EQ(Cookies(*set)[0].value, u"xyz");
  ASSERT_TRUE(client_.SendMessage<IPC_Process_DeleteCookies>(std::u16string(), other, std::u16string(u"token")));
  ASSERT_TRUE(client_.SendMessage<IPC_Process_GetCookie>(std::u16string(), other, 0u));
  const auto deleted = Next(IPC_Process_GetCookie::kName);
  ASSERT_TRUE(deleted) << Seen();
  EXPECT_TRUE(Cookies(*deleted).empty());
}

// The profile's cookie file, wherever the host keeps its profile.
std::string CookieFile(const std::string& data_folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(data_folder, error)) {
    if (entry.path().filename() == "Cookies" && entry.path().parent_path().filename() == "Profile")
      return entry.path().string();
  }
  return {};
}

// "name=value" of the cookies in the engine's file, sorted.
std::vector<std::string> Stored(const std::string& file) {
  std::vector<std::string> shown;
  SQLite::Database db(file, SQLite::OPEN_READONLY);
  SQLite::Statement query(db, "SELECT name, value FROM cookies");
  while (query.executeStep())
    shown.push_back(query.getColumn(0).getString() + "=" + query.getColumn(1).getString());
  std::sort(shown.begin(), shown.end());
  return shown;
}

// A page that signs in: `sid` by a header, `jsid` by script, both lasting a
// day, and, with `session`, `ssid` and `jssid` that last the session only.
HttpResponse SignInPage(const std::string& run, bool session = false) {
  std::string script = "document.cookie = 'jsid=" + run + "; max-age=86400; path=/';";
  std::vector<std::pair<std::string, std::string>> headers{
      {"Set-Cookie", "sid=" + run + "; Max-Age=86400; Path=/; HttpOnly"}};
  if (session) {
    script += "document.cookie = 'jssid=" + run + "; path=/';";
    headers.emplace_back("Set-Cookie", "ssid=" + run + "; Path=/; HttpOnly");
  }
  return Html("<head><title>Signed in</title><script>" + script + "</script></head>", std::move(headers));
}

// The cookies in the engine's file, read while the engine may hold and
// write it: an unreadable moment is read again, for at most 20 s, until
// `wanted` holds. The engine's own batch comes 30 s after a change.
bool StoredWhileRunning(const std::string& file, const std::vector<std::string>& wanted) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < give_up) {
    try {
      std::vector<std::string> shown;
      SQLite::Database db("file:" + file + "?immutable=1", SQLite::OPEN_READONLY | SQLite::OPEN_URI);
      SQLite::Statement query(db, "SELECT name, value FROM cookies");
      while (query.executeStep())
        shown.push_back(query.getColumn(0).getString() + "=" + query.getColumn(1).getString());
      std::sort(shown.begin(), shown.end());
      if (std::includes(shown.begin(), shown.end(), wanted.begin(), wanted.end()))
        return true;
    } catch (const SQLite::Exception&) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The engine's helper processes stopped, as a machine too busy to run them
// holds them, until the guard goes.
class StoppedHelpers {
 public:
  explicit StoppedHelpers(pid_t host) : pids_(pagehost::testing::Helpers(host)) {
    for (const pid_t pid : pids_)
      ::kill(pid, SIGSTOP);
  }
  ~StoppedHelpers() {
    for (const pid_t pid : pids_)
      ::kill(pid, SIGCONT);
  }
  StoppedHelpers(const StoppedHelpers&) = delete;
  StoppedHelpers& operator=(const StoppedHelpers&) = delete;
  size_t count() const { return pids_.size(); }

 private:
  std::vector<pid_t> pids_;
};

// A sign-in outlives the host: what a page set, by a header and by script,
// is on disk once the host has ended right after its last client left (no
// read through the host in between, which would make the engine write it
// anyway), the next start's first request carries it, and the first read
// through a restarted host shows it.
TEST_F(QtEngineTest, APagesCookiesOutliveTheHostThatEndsAtOnceAndAreReadBackAfterARestart) {
  server_.Handle("/in1", SignInPage("one"));
  server_.Handle("/in2", SignInPage("two"));
  server_.Handle("/in3", SignInPage("three"));
  ASSERT_NO_FATAL_FAILURE(Load("/in1"));
  ASSERT_NO_FATAL_FAILURE(Leave());
  const std::string file = CookieFile(folders_.DataFolder());
  ASSERT_FALSE(file.empty()) << "no cookie file";
  EXPECT_EQ(Stored(file), (std::vector<std::string>{"jsid=one", "sid=one"}));

  ASSERT_TRUE(StartHost());
  ASSERT_NO_FATAL_FAILURE(Load("/in2"));
  ASSERT_NO_FATAL_FAILURE(Leave());
  EXPECT_EQ(CookieSentTo(server_, "/in2"), "sid=one; jsid=one");
  EXPECT_EQ(Stored(file), (std::vector<std::string>{"jsid=two", "sid=two"}));

  ASSERT_TRUE(StartHost());
  EXPECT_EQ(ReadThroughTheHost(), (std::vector<std::string>{"jsid=two", "sid=two"}));
  ASSERT_NO_FATAL_FAILURE(Load("/in3"));
  EXPECT_EQ(CookieSentTo(server_, "/in3"), "sid=two; jsid=two");
}

// The host's end waits on nothing its engine does: with every helper
// process stopped before or right after the last client leaves (a machine
// too busy to run them; the engine's thread soon waits on them), it still
// ends, within its budget of a few seconds (the wait here is far longer).
// A sign-in the page made before (on disk a second after it, see below)
// stays in the profile through that end and is sent by the next start.
TEST_F(QtEngineTest, TheHostEndsAndKeepsTheSignInWhileItsEnginesHelpersAreStopped) {
  struct Case {
    const char* name;
    const char* run;
    bool stopped_before_the_leave;
  };
  const Case cases[] = {
      {"stopped before the leave", "one", true},
      {"stopped right after the leave", "two", false},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!std::exchange(first, false)) {
      ASSERT_TRUE(StartHost());
    }
    const std::string path = std::string("/in-") + c.run;
    server_.Handle(path, SignInPage(c.run));
    ASSERT_NO_FATAL_FAILURE(Load(path));
    const std::vector<std::string> signed_in{std::string("jsid=") + c.run, std::string("sid=") + c.run};
    const std::string file = CookieFile(folders_.DataFolder());
    ASSERT_TRUE(!file.empty() && StoredWhileRunning(file, signed_in)) << "the sign-in never reached the profile";
    std::optional<StoppedHelpers> stopped;
    if (c.stopped_before_the_leave)
      stopped.emplace(host_.pid());
    client_.Close();
    if (!c.stopped_before_the_leave)
      stopped.emplace(host_.pid());
    ASSERT_GT(stopped->count(), 0u) << "the engine has helper processes";
    EXPECT_EQ(host_.Wait(std::chrono::seconds(60)), 0) << "the host outlived its budget\n" << folders_.LogText();
    stopped.reset();
    EXPECT_EQ(Stored(file), signed_in) << folders_.LogText();
  }
  ASSERT_TRUE(StartHost());
  EXPECT_EQ(CookiesAPageIsSent(), "sid=two; jsid=two");
}

// A cookie file the engine could neither read nor write (cut short,
// overwritten) costs nobody the next sign-in: it goes aside before the
// engine opens the profile, the engine starts a fresh one, and what the
// page sets is in it afterwards and sent by the next start.
TEST_F(QtEngineTest, ADamagedCookieFileGoesAsideAndTheSessionsSignInIsKept) {
  struct Case {
    const char* name;
    const char* run;
    void (*damage)(const std::string& file);
  };
  const Case cases[] = {
      {"cut to 1,000 bytes", "two", [](const std::string& file) { std::filesystem::resize_file(file, 1000); }},
      {"overwritten", "three",
       [](const std::string& file) {
         const auto size = std::filesystem::file_size(file);
         std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(size, '\x5a');
       }},
  };
  server_.Handle("/in-one", SignInPage("one"));
  ASSERT_NO_FATAL_FAILURE(Load("/in-one"));
  ASSERT_NO_FATAL_FAILURE(Leave());
  const std::string file = CookieFile(folders_.DataFolder());
  ASSERT_FALSE(file.empty()) << "no cookie file";

  const auto times_logged = [this] {
    const std::string log = folders_.LogText();
    size_t count = 0;
    for (size_t at = log.find(" is damaged ("); at != std::string::npos; at = log.find(" is damaged (", at + 1))
      ++count;
    return count;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(file + ".damaged");
    const size_t logged_before = times_logged();
    c.damage(file);
    ASSERT_TRUE(StartHost());
    const std::string path = std::string("/in-") + c.run;
    server_.Handle(path, SignInPage(c.run));
    ASSERT_NO_FATAL_FAILURE(Load(path));
    ASSERT_NO_FATAL_FAILURE(Leave());
    EXPECT_EQ(Stored(file), (std::vector<std::string>{std::string("jsid=") + c.run, std::string("sid=") + c.run}))
        << folders_.LogText();
    EXPECT_TRUE(std::filesystem::exists(file + ".damaged"));
    EXPECT_EQ(times_logged(), logged_before + 1) << folders_.LogText();
  }
  ASSERT_TRUE(StartHost());
  EXPECT_EQ(CookiesAPageIsSent(), "sid=three; jsid=three");
}

// A change reaches the profile's file about a second after the engine
// noticed it, while the host runs: a host killed afterwards, with no way out
// at all, loses nothing.
TEST_F(QtEngineTest, ACookieReachesTheProfileSoonAfterItChangedWithoutTheHostsEnd) {
  server_.Handle("/in", SignInPage("kept"));
  ASSERT_NO_FATAL_FAILURE(Load("/in"));
  std::string file;
  const auto give_up = std::chrono::steady_clock::now() + kPageWait;
  while ((file = CookieFile(folders_.DataFolder())).empty() && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_FALSE(file.empty()) << "no cookie file";
  EXPECT_TRUE(StoredWhileRunning(file, {"jsid=kept", "sid=kept"})) << "not before the engine's own batch";
  host_.Kill();

  ASSERT_TRUE(StartHost());
  EXPECT_EQ(CookiesAPageIsSent(), "sid=kept; jsid=kept");
}

// A restarted host reports the cookies its engine restored, and only those:
// the lasting ones, never a session cookie of the run before, which the
// engine does not keep across runs.
TEST_F(QtEngineTest, ARestartedHostsFirstReadIsWhatItsNextRequestCarries) {
  server_.Handle("/in", SignInPage("a", true));
  ASSERT_NO_FATAL_FAILURE(Load("/in"));
  ASSERT_NO_FATAL_FAILURE(Leave());

  ASSERT_TRUE(StartHost());
  const std::vector<std::string> read = ReadThroughTheHost();
  const std::string header = CookiesAPageIsSent();
  std::vector<std::string> sent;
  for (size_t start = 0; start < header.size();) {
    const size_t end = std::min(header.find("; ", start), header.size());
    sent.push_back(header.substr(start, end - start));
    start = end + 2;
  }
  std::sort(sent.begin(), sent.end());
  EXPECT_EQ(sent, (std::vector<std::string>{"jsid=a", "sid=a"}));
  EXPECT_EQ(read, sent);
}

TEST_F(QtEngineTest, AViewEmbeddedInAPlainWindowShowsThePageAtItsSize) {
  server_.Handle("/block", Html("<body style=\"margin:0;background:#ffffff\"><div style=\"position:absolute;"
                                "left:50px;top:50px;width:200px;height:100px;background:#1E90FF\"></div></body>"));
  const PlainXWindow parent(xvfb_->display(), 400, 300);
  ASSERT_TRUE(parent.valid());
  ASSERT_TRUE(CreateView(1, server_.url("/block"), parent.id()));
  ASSERT_TRUE(client_.SendMessage<IPC_View_ChangeSize>(1u, 0, 0, 400, 300));
  ASSERT_FALSE(Until(IPC_ViewHost_OnMainFrameLoadCompleted::kName).empty()) << Seen();

  constexpr uint32_t kBlue = 0xFF1E90FF;
  vq::win::Image shot;
  const auto give_up = std::chrono::steady_clock::now() + kPageWait;
  for (;;) {
    shot = parent.Capture();
    if (shot.width == 400 && shot.at(150, 100) == kBlue && shot.at(20, 20) != 0xFF000000)
      break;
    ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the page never showed in the window";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const std::string folder = vq::platform::join_path(vq::platform::program_folder(), "artefacts");
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(vq::win::write_png(shot, true, folder + "/qt_engine_embedded_view.png"));

  struct Case {
    int x, y;
    bool blue;
  };
  const Case cases[] = {{50, 50, true},    {249, 50, true},  {50, 149, true},   {249, 149, true}, {49, 50, false},
                        {250, 100, false}, {150, 49, false}, {150, 150, false}, {5, 5, false},    {395, 295, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(shot.at(c.x, c.y) == kBlue, c.blue) << std::hex << shot.at(c.x, c.y);
  }
  EXPECT_EQ(shot.at(395, 295), 0xFFFFFFFFu) << "the page fills the whole window";
}

TEST_F(QtEngineTest, TheHostEndsWithZeroOnceItsLastClientLeft) {
  ASSERT_NO_FATAL_FAILURE(Load("/page"));
  client_.Close();
  EXPECT_EQ(host_.Wait(std::chrono::seconds(30)), 0);
}

// Key registrations, the close of a window manager and the developer tools
// on a top-level view that is shown and focused.
class QtEngineWindowTest : public QtEngineTest {
 protected:
  void SetUp() override {
    QtEngineTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    const std::u16string options =
        vq::text::from_utf8("{\"url\":\"" + server_.url("/page") + "\",\"transparent\":false,\"NotifySC_CLOSE\":true}");
    ASSERT_TRUE(client_.SendMessage<IPC_Process_CreateView>(1u, uint64_t{0}, 0, 0, 0, 0, options));
    const auto ready = Next(IPC_ViewHost_OnInitViewReady::kName);
    ASSERT_TRUE(ready) << Seen();
    window_ = std::get<1>(*DecodeMessage<IPC_ViewHost_OnInitViewReady>(*ready));
    ASSERT_FALSE(Until(IPC_ViewHost_OnMainFrameLoadCompleted::kName).empty()) << Seen();
    ASSERT_TRUE(client_.SendMessage<IPC_View_ChangeSize>(1u, 0, 0, 400, 300));
    ASSERT_TRUE(client_.SendMessage<IPC_View_Show>(1u, 1u));
    ASSERT_TRUE(client_.SendMessage<IPC_View_Focus>(1u));
  }
  PlainXWindow x_{xvfb_ ? xvfb_->display() : std::string(), 10, 10};
  uint64_t window_ = 0;
};

TEST_F(QtEngineWindowTest, ACtrlAKeyDownRegistrationFiresOnCtrlAOnly) {
  ASSERT_TRUE(client_.SendMessage<IPC_View_RegisterKeyboardEvent>(1u, 0x20041u, 0u));
  RoundTrip();
  // The window takes the keyboard once it is mapped and focused.
  bool fired = false;
  for (int attempt = 0; attempt < 20 && !fired; ++attempt) {
    ASSERT_TRUE(PressChord(xvfb_->display(), {0x11}, 0x41)) << "no XTest";
    RoundTrip();
    fired = std::count(seen_.begin(), seen_.end(), IPC_ViewHost_OnKeyBoard::kName) > 0;
  }
  ASSERT_TRUE(fired) << Seen();
  seen_.clear();
  ASSERT_TRUE(PressChord(xvfb_->display(), {0x11, 0x10}, 0x41));
  RoundTrip();
  EXPECT_EQ(std::count(seen_.begin(), seen_.end(), IPC_ViewHost_OnKeyBoard::kName), 0) << "Shift also down\n" << Seen();
  ASSERT_TRUE(PressChord(xvfb_->display(), {0x11}, 0x41));
  const auto key = Next(IPC_ViewHost_OnKeyBoard::kName);
  ASSERT_TRUE(key) << Seen();
  EXPECT_EQ(std::get<1>(*DecodeMessage<IPC_ViewHost_OnKeyBoard>(*key)), 0x20041u);
  RoundTrip();
  EXPECT_EQ(std::count(seen_.begin(), seen_.end(), IPC_ViewHost_OnKeyBoard::kName), 1) << "once, not on key-up\n"
                                                                                       << Seen();
}

TEST_F(QtEngineWindowTest, AWindowManagersCloseIsTheClientsAndTheWindowStays) {
  ASSERT_TRUE(x_.valid());
  x_.SendDeleteWindow(window_);
  const auto close = Next(IPC_ViewHost_OnAppWindowClose::kName);
  ASSERT_TRUE(close) << Seen();
  EXPECT_EQ(std::get<1>(*DecodeMessage<IPC_ViewHost_OnAppWindowClose>(*close)), 274u);
  RoundTrip();
  EXPECT_TRUE(x_.IsShown(window_));
  EXPECT_EQ(std::count(seen_.begin(), seen_.end(), IPC_ViewHost_OnAppWindowDestory::kName), 0) << Seen();
}

TEST_F(QtEngineWindowTest, DeveloperToolsAskedForTwiceOpenOneWindow) {
  ASSERT_TRUE(x_.valid());
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(client_.SendMessage<IPC_View_ShowDevTools>(1u, uint64_t{0}, 0, 0, 0, 0));
  const auto give_up = std::chrono::steady_clock::now() + kPageWait;
  while (x_.CountTopLevelTitled("Developer tools") == 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "no developer tools window";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  RoundTrip();
  EXPECT_EQ(x_.CountTopLevelTitled("Developer tools"), 1);
}

TEST_F(QtEngineWindowTest, FilesDroppedOnAWindowThatTakesThemAreOneText) {
  ASSERT_TRUE(client_.SendMessage<IPC_View_AcceptDragFileEvent>(1u, 1u));
  const auto accepted = Next(IPC_ViewHost_AcceptDragFileEventCallBack::kName);
  ASSERT_TRUE(accepted) << Seen();
  EXPECT_EQ(std::get<1>(*DecodeMessage<IPC_ViewHost_AcceptDragFileEventCallBack>(*accepted)), 1u);
  RoundTrip();
  ASSERT_TRUE(DropFiles(xvfb_->display(), window_, 100, 50, {"/tmp/a", "/tmp/b"})) << "the drop did not finish";
  const auto dropped = Next(IPC_ViewHost_OnDropFiles::kName);
  ASSERT_TRUE(dropped) << Seen();
  EXPECT_EQ(*DecodeMessage<IPC_ViewHost_OnDropFiles>(*dropped),
            IPC_ViewHost_OnDropFiles::Values(1, 100, 50, u"/tmp/a|/tmp/b||"));
}

// Pages under the local web path read files in it through
// window.PageHost.request; nothing else reads.
class QtEngineReadTest : public QtEngineTest {
 protected:
  static std::string WebFolder() {
    static const std::string folder = [] {
      const std::string path =
          std::filesystem::temp_directory_path() / ("vq-qtengine-web-" + std::to_string(::getpid()));
      std::filesystem::create_directories(path);
      std::ofstream(path + "/page.html") << "<!DOCTYPE html><html><head><title>Local</title></head></html>";
      std::ofstream(path + "/data.txt") << "hello, pages";
      return path;
    }();
    return folder;
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(WebFolder());
    QtEngineTest::TearDownTestSuite();
  }
  std::vector<std::string> MoreSwitches() const override { return {"--local_web_path=" + WebFolder()}; }

  // Runs a read of `file` in view 1 and returns the {result, data} the page
  // was given.
  std::pair<std::u16string, std::u16string> Read(const std::string& file) {
    RunScript(1, vq::text::from_utf8("PageHost.request('read', JSON.stringify({file: '" + file +
                                     "', readsize: 5})).then(function (r) {"
                                     " PageHost.call('read', String(r.result), r.data, ''); })"));
    const auto answer = Next(IPC_ViewHost_AppCmdInvoke::kName);
    if (!answer)
      return {u"none", Seen().empty() ? u"" : vq::text::from_utf8(Seen())};
    const auto values = *DecodeMessage<IPC_ViewHost_AppCmdInvoke>(*answer);
    return {std::get<2>(values), std::get<3>(values)};
  }
};

TEST_F(QtEngineReadTest, ALocalPageReadsItsFilesAndNothingElse) {
  ASSERT_TRUE(CreateView(1, "file://" + WebFolder() + "/page.html"));
  ASSERT_FALSE(Until(IPC_ViewHost_OnMainFrameLoadCompleted::kName).empty()) << Seen();
  EXPECT_EQ(Read(WebFolder() + "/data.txt"), std::make_pair(std::u16string(u"5"), std::u16string(u"aGVsbG8=")));
  EXPECT_EQ(Read("/etc/hostname"), std::make_pair(std::u16string(u"-2"), std::u16string()));
}

TEST_F(QtEngineReadTest, APageFromTheNetworkReadsNothing) {
  ASSERT_NO_FATAL_FAILURE(Load("/page"));
  EXPECT_EQ(Read(WebFolder() + "/data.txt"), std::make_pair(std::u16string(u"-2"), std::u16string()));
}

}  // namespace
