// The account service's browser-host client against PageHost64 on the Qt
// engine, on an X server of the test's own, with pages from a test HTTP
// server: views made through the manager load pages whose events reach their
// delegate, cookies a page set are read back through the manager, and a view
// whose renderer was killed is restored by the client.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "loginservice/webview/cookie_query.h"
#include "loginservice/webview/web_view.h"
#include "loginservice/webview/web_view_test_support.h"
#include "pagehost/qtengine/qt_engine_test_support.h"
#include "pageipc/ipc_catalogue.h"
#include "platform/net/testing/test_http_server.h"
#include "platform/process/missing_tool_test_support.h"
#include "platform/window/x11/xvfb_server.h"

namespace Webarbor::testing {
namespace {

using namespace pagehost::ipc;
using vq::net::testing::HttpResponse;
using vq::net::testing::TestHttpServer;
using YY::Base::Threading::AsyncStatus;

HttpResponse Html(const std::string& head, std::vector<std::pair<std::string, std::string>> headers = {}) {
  HttpResponse response;
  response.body = "<!DOCTYPE html><html><head>" + head + "</head><body><p>A page</p></body></html>";
  headers.emplace_back("Content-Type", "text/html; charset=utf-8");
  response.headers = std::move(headers);
  return response;
}

// Keeps every event its view hands on, whole, in order.
class PageDelegate final : public WebViewDelegate {
 public:
  void OnViewReady(WebView*) override { names.emplace_back("ready"); }
  void OnViewRestored(WebView*) override { names.emplace_back("restored"); }
  bool OnIpcMessage(WebView*, const Ipc::IpcReceivedMessage& message, HRESULT&) override {
    names.emplace_back(message.name);
    messages.push_back(message.buffer);
    return false;
  }

  int Count(std::string_view name) const { return static_cast<int>(std::ranges::count(names, name)); }
  // The values of every event named M::kName, in order.
  template <class M>
  std::vector<typename M::Values> All() const {
    std::vector<typename M::Values> found;
    for (const Ipc::IpcMessage& message : messages) {
      const Ipc::IpcParsedMessage parsed = Ipc::ParseIpcMessage(message);
      typename M::Values values{};
      if (parsed.name == M::kName && M::Decode(parsed.arguments, &values))
        found.push_back(values);
    }
    return found;
  }
  std::string Seen() const {
    std::string text;
    for (const std::string& name : names)
      text += name + "\n";
    return text;
  }

  std::vector<std::string> names;
  std::vector<Ipc::IpcMessage> messages;
};

class WebViewQtEngineTest : public WebViewHostTest {
 protected:
  static void SetUpTestSuite() { xvfb_ = vq::win::x11::XvfbServer::start({}, &why_).release(); }
  static void TearDownTestSuite() {
    delete xvfb_;
    xvfb_ = nullptr;
  }

  void SetUp() override {
    WebViewHostTest::SetUp();
    if (!xvfb_)
      VQ_SKIP_MISSING_TOOL() << "no X server: " << why_;
    ASSERT_TRUE(server_.ok()) << server_.error();
    server_.Handle("/page", Html("<title>Test page</title>"));
    // What the host the manager starts inherits.
    for (const auto& [name, value] : pagehost::testing::QtHostEnvironment(xvfb_->display()))
      env_.set(name.c_str(), value.c_str());
    // Chromium starts in real time, slower under the sanitisers.
    wait_limit_ = std::chrono::seconds(60);
    auto options = Options(PageHostProgram(), u"qtengine");
    options->engine_path = vq::text::from_utf8(BuiltProgram("Utils/cef/brz"));
    options->connect_timeout = 600;
    manager_ = Start(std::move(options));
  }

  // A view of `path` on the test server, loaded: its main frame's load
  // completed once.
  RefPtr<WebView> Load(const std::string& path) {
    RefPtr<WebView> view;
    EXPECT_EQ(manager_->CreateView(vq::win::Hwnd{}, vq::text::from_utf8(server_.url(path)), 0, &delegate_, &view), 0);
    if (!view)
      return nullptr;
    view->UpdatePosition(0, 0, 400, 300);
    if (!WaitFor([&] { return delegate_.Count(IPC_ViewHost_OnMainFrameLoadCompleted::kName) == 1; }, 10))
      return nullptr;
    return view;
  }
  int Requests(const std::string& target) const {
    return static_cast<int>(
        std::ranges::count_if(server_.requests(), [&](const auto& request) { return request.target == target; }));
  }

  static vq::win::x11::XvfbServer* xvfb_;
  static std::string why_;
  TestHttpServer server_;
  RefPtr<WebViewManger> manager_;
  PageDelegate delegate_;
};

vq::win::x11::XvfbServer* WebViewQtEngineTest::xvfb_ = nullptr;
std::string WebViewQtEngineTest::why_;

TEST_F(WebViewQtEngineTest, AViewLoadsItsPageAndItsEventsReachTheDelegate) {
  const RefPtr<WebView> view = Load("/page");
  ASSERT_TRUE(view) << delegate_.Seen();
  EXPECT_EQ(delegate_.names.front(), "ready") << delegate_.Seen();
  EXPECT_NE(view->GetHostWindow(), 0u) << "the engine's window";
  const std::u16string url = vq::text::from_utf8(server_.url("/page"));
  const auto completed = delegate_.All<IPC_ViewHost_OnMainFrameLoadCompleted>();
  ASSERT_EQ(completed.size(), 1u);
  EXPECT_EQ(std::get<1>(completed[0]), url);
  const auto urls = delegate_.All<IPC_ViewHost_OnUrlChange>();
  EXPECT_TRUE(std::ranges::any_of(urls, [&](const auto& values) { return std::get<1>(values) == url; }))
      << delegate_.Seen();
  ASSERT_TRUE(WaitFor([&] {
    return std::ranges::any_of(delegate_.All<IPC_ViewHost_OnTitleChange>(),
                               [](const auto& values) { return std::get<1>(values) == u"Test page"; });
  })) << delegate_.Seen();

  // The page's function reaches the view's delegate with its four texts.
  view->ExecScriptEx(u"PageHost.call('', 'openUrl', '[0,\"{}\"]', '')", false);
  ASSERT_TRUE(WaitFor([&] { return delegate_.Count(IPC_ViewHost_AppCmdInvoke::kName) == 1; })) << delegate_.Seen();
  EXPECT_EQ(delegate_.All<IPC_ViewHost_AppCmdInvoke>().at(0),
            IPC_ViewHost_AppCmdInvoke::Values(view->GetViewId(), u"", u"openUrl", u"[0,\"{}\"]", u""));
}

TEST_F(WebViewQtEngineTest, ACookieAPageSetIsReadBackThroughTheManager) {
  server_.Handle("/cookie", Html("<title>Cookie</title>", {{"Set-Cookie", "sid=abc; Path=/; HttpOnly"}}));
  ASSERT_TRUE(Load("/cookie")) << delegate_.Seen();
  const RefPtr<CookieOperation> query = manager_->GetCookieEx(vq::text::from_utf8(server_.url("/")));
  ASSERT_TRUE(WaitFor([&] { return query->GetStatus() != AsyncStatus::Started; }, 10));
  ASSERT_EQ(query->GetStatus(), AsyncStatus::Completed) << std::hex << query->GetErrorCode();
  const CookieList items = query->GetResults();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].name.ToString(), u"sid");
  EXPECT_EQ(items[0].value.ToString(), u"abc");
  EXPECT_EQ(items[0].path.ToString(), u"/");
  EXPECT_TRUE(items[0].httponly);
  EXPECT_FALSE(items[0].secure);
}

TEST_F(WebViewQtEngineTest, AViewWhoseRendererWasKilledIsReloadedByTheClient) {
  const RefPtr<WebView> view = Load("/page");
  ASSERT_TRUE(view) << delegate_.Seen();
  std::vector<pid_t> renderers;
  ASSERT_TRUE(WaitFor([&] {
    return !(renderers = pagehost::testing::Renderers(manager_->GetHostProcessId())).empty();
  })) << "no renderer under host "
      << manager_->GetHostProcessId();
  for (pid_t renderer : renderers)
    ::kill(renderer, SIGKILL);
  ASSERT_TRUE(WaitFor([&] { return delegate_.Count("restored") == 1; }, 10)) << delegate_.Seen();
  EXPECT_EQ(delegate_.Count(IPC_ViewHost_OnRenderGone::kName), 0) << "the view consumes it";
  EXPECT_EQ(manager_->GetReconnectCount(), 1u);
  // The client's reload brings the page back in the same view.
  ASSERT_TRUE(WaitFor([&] { return delegate_.Count(IPC_ViewHost_OnMainFrameLoadCompleted::kName) == 2; }, 10))
      << delegate_.Seen();
  EXPECT_EQ(Requests("/page"), 2);
  const std::vector<pid_t> now = pagehost::testing::Renderers(manager_->GetHostProcessId());
  EXPECT_TRUE(std::ranges::any_of(now, [&](pid_t pid) { return std::ranges::find(renderers, pid) == renderers.end(); }))
      << "a new renderer";
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace Webarbor::testing
