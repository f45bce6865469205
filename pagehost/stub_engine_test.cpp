// The host's core driven by the stub engine in this process: view requests
// become engine calls, engine notifications become view events.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "pagehost/chrome_app.h"
#include "pagehost/host_folders.h"
#include "pagehost/pagehost_test_support.h"
#include "pagehost/render_view.h"
#include "platform/base64/base64.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"

namespace {

using namespace pagehost::ipc;
using pagehost::testing::RecordingConnection;
using pagehost::testing::RecordingProcessHandler;
using pagehost::testing::ScriptedPump;
using pagehost::testing::StubEngineModule;
using YY::Base::Memory::MakeRefPtr;
using YY::Base::Memory::RefPtr;

class StubEngineTest : public pagehost::testing::StubEngineFixture {
 protected:
  // Sends a view request as the page server would: encoded, then routed.
  template <class M, class... V>
  YY::Base::HRESULT Request(uint32_t id, const V&... values) {
    return connection_->Request(id, M::kName, M::Encode(id, values...));
  }
};

TEST_F(StubEngineTest, TheEngineStartsReadiesAndEndsWithTheHostLoop) {
  app_.SetDisableGpu(true);
  EXPECT_EQ(Run({[] {}}, 42), 42) << "the host loop's exit code";
  EXPECT_EQ(owner_.calls, std::vector<std::string>{"context-ready"});
  EXPECT_TRUE(app_.IsReady());
  EXPECT_NE(app_.GetHostObject(), nullptr);
  ASSERT_EQ(LogLines("start").size(), 1u);
  EXPECT_NE(LogLines("start")[0].find("gpu-off=1 local-files=0"), std::string::npos);
  EXPECT_EQ(LogLines("context-ready"), std::vector<std::string>{"context-ready result=7"});
  EXPECT_EQ(LogLines("end"), std::vector<std::string>{"end exit=42"});
}

TEST_F(StubEngineTest, APageLoadAndItsNotificationsBecomeViewEvents) {
  Run({[&] { AddView(1, u"{\"url\":\"https://a.test/\",\"transparent\":true}"); },
       [&] {
         EXPECT_EQ(
             connection_->NamesSince(),
             (std::vector<std::string>{"IPC_ViewHost_OnInitViewReady", "IPC_ViewHost_OnCommandStateChange",
                                       "IPC_ViewHost_OnCommandStateChange", "IPC_ViewHost_OnUrlChange",
                                       "IPC_ViewHost_OnCommandStateChange", "IPC_ViewHost_OnCommandStateChange",
                                       "IPC_ViewHost_OnDocumentComplete", "IPC_ViewHost_OnMainFrameLoadCompleted"}));
         EXPECT_EQ(LogLines("create"),
                   std::vector<std::string>{"create id=1 parent=0 transparent=1 window=0 url=https://a.test/"});
         connection_->events.clear();
         EXPECT_EQ(Request<IPC_View_Navigate>(1, std::u16string(u"stub:popup?url=https://new.test/"), 0), 0);
         EXPECT_EQ(Request<IPC_View_Navigate>(1, std::u16string(u"stub:crash"), 0), 0);
         EXPECT_EQ(Request<IPC_View_Navigate>(1, std::u16string(u"stub:fail?code=-105"), 0), 0);
       },
       [&] {
         EXPECT_EQ(
             connection_->NamesSince(),
             (std::vector<std::string>{"IPC_ViewHost_OnNewWindow3", "IPC_ViewHost_OnRenderGone",
                                       "IPC_ViewHost_OnCommandStateChange", "IPC_ViewHost_OnCommandStateChange",
                                       "IPC_ViewHost_OnNavigateError", "IPC_ViewHost_OnNavigateError",
                                       "IPC_ViewHost_OnCommandStateChange", "IPC_ViewHost_OnCommandStateChange"}));
         EXPECT_EQ(LogLines("answer id=1 event=15"), std::vector<std::string>{"answer id=1 event=15 value=0"})
             << "a popup opens no second browser";
         EXPECT_EQ(LogLines("create").size(), 1u);
         connection_->events.clear();
         EXPECT_EQ(Request<IPC_View_ExecScriptEx>(1, std::u16string(u"stub.call(,openUrl,[0],x)"), 1), 0);
       },
       [&] {
         ASSERT_EQ(connection_->NamesSince(), std::vector<std::string>{"IPC_ViewHost_AppCmdInvoke"});
         IPC_ViewHost_AppCmdInvoke::Values call{};
         ASSERT_TRUE(IPC_ViewHost_AppCmdInvoke::Decode(
             Webarbor::Ipc::ParseIpcMessage(connection_->events[0].bytes).arguments, &call));
         EXPECT_EQ(call, (IPC_ViewHost_AppCmdInvoke::Values{1, u"", u"openUrl", u"[0]", u"x"}));
         EXPECT_EQ(LogLines("script"), std::vector<std::string>{"script id=1 flag=1 text=stub.call(,openUrl,[0],x)"});
         EXPECT_EQ(LogLines("external"), std::vector<std::string>{"external id=1 result= flag=0"});
       }});
  EXPECT_EQ(connection_->NamesSince().back(), "IPC_ViewHost_OnAppWindowDestory") << "the engine closed it at its end";
}

TEST_F(StubEngineTest, ViewRequestsBecomeEngineCalls) {
  const std::string target = "https://marshalled.test/";
  const std::u16string marshalled = u"{\"data\":1,\"size\":4,\"url\":\"" +
                                    vq::text::from_utf8(vq::platform::base64_encode(std::string_view(target))) + u"\"}";
  const std::u16string size_zero = u"{\"data\":1,\"size\":0,\"url\":\"eA==\"}";
  Run({[&] { AddView(2, u"{\"SkipUpdatePointForWM_WINDOWPOSCHANGING\":true}"); },
       [&] {
         engine_.ClearLog();
         EXPECT_EQ(Request<IPC_View_ShowDevTools>(2, 0ull, 0, 0, 0, 0), 0);
         EXPECT_EQ(Request<IPC_View_ShowDevTools>(2, 0ull, 0, 0, 0, 0), 0);
         EXPECT_EQ(Request<IPC_View_CloseDevTools>(2), 0);
         EXPECT_EQ(Request<IPC_View_CloseDevTools>(2), 0);
         EXPECT_EQ(LogLines("command"), (std::vector<std::string>{"command id=1 code=4", "command id=1 code=4"}))
             << "twice open is one toggle; close toggles once";

         EXPECT_EQ(Request<IPC_View_Navigate>(2, size_zero, 0), 0);
         EXPECT_EQ(Request<IPC_View_Navigate>(2, marshalled, 0), 0);
         EXPECT_EQ(Request<IPC_View_Navigate>(2, std::u16string(), 0), 0);
         EXPECT_EQ(LogLines("browser id=1 load"),
                   (std::vector<std::string>{"browser id=1 load url={\"data\":1,\"size\":0,\"url\":\"eA==\"}",
                                             "browser id=1 load url=https://marshalled.test/"}));

         EXPECT_EQ(Request<IPC_View_OnLoginEnd>(2, std::u16string(u"a"), std::u16string(u"b")), 0);
         EXPECT_EQ(Request<IPC_View_SetLANGameState>(2, std::u16string(u"1")), 0);
         EXPECT_EQ(Request<IPC_View_ExecScript>(2, std::u16string(u"go()"), 0), 0);
         EXPECT_EQ(LogLines("script"), (std::vector<std::string>{"script id=1 flag=-1 text=OnLoginEnd()",
                                                                 "script id=1 flag=-1 text=setLANGameState(1)",
                                                                 "script id=1 flag=-1 text=go()"}));

         EXPECT_EQ(Request<IPC_View_ChangeSize>(2, 1, 2, 30, 40), 0);
         EXPECT_EQ(Request<IPC_View_SetWindowPos>(2, 0ull, 5, 6, 7, 8, kPositionNoSize), 0);
         EXPECT_EQ(Request<IPC_View_UpdatePosition>(2, 1, 2, 3, 4), 0);
         EXPECT_EQ(LogLines("window id=1 position"),
                   (std::vector<std::string>{"window id=1 position 0 1 2 30 40 flags=1564",
                                             "window id=1 position 0 5 6 7 8 flags=1025",
                                             "window id=1 position 0 1 2 3 4 flags=1556"}))
             << "with the point skip set, moves the host makes pass it";

         EXPECT_EQ(Request<IPC_View_Show>(2, 1u), 0);
         EXPECT_EQ(Request<IPC_View_BlockWindowFocus>(2, 1u), 0);
         EXPECT_EQ(Request<IPC_View_BlockWindowFocus>(2, 1u), 0);
         EXPECT_EQ(Request<IPC_View_PostMessageW>(2, 16u, 1u, -1), 0);
         EXPECT_EQ(Request<IPC_View_SetWindowTextW>(2, std::u16string(u"Title")), 0);
         EXPECT_EQ(
             LogLines("window id=1 set-parent"),
             (std::vector<std::string>{"window id=1 set-parent 18446744073709551613", "window id=1 set-parent 0"}))
             << "parked while shown, then put back";
         EXPECT_EQ(LogLines("window id=1 refuse-activation"),
                   std::vector<std::string>{"window id=1 refuse-activation 1"});
         EXPECT_EQ(LogLines("window id=1 post"), std::vector<std::string>{"window id=1 post 16 1 -1"});
         EXPECT_EQ(LogLines("window id=1 title"), std::vector<std::string>{"window id=1 title Title"});

         connection_->events.clear();
         EXPECT_EQ(Request<IPC_View_AcceptDragFileEvent>(2, 0u), 0);
         EXPECT_EQ(connection_->NamesSince(), std::vector<std::string>{"IPC_ViewHost_AcceptDragFileEventCallBack"});
         EXPECT_TRUE(LogLines("window id=1 accept-files").empty()) << "never accepted: only the answer";
         EXPECT_EQ(Request<IPC_View_RegisterKeyboardEvent>(2, 0x20041u, 1u), 0);
         EXPECT_EQ(connection_->views[2]->GetKeyRegistrations(), std::vector<uint64_t>{0x100020041ull});

         EXPECT_EQ(Request<IPC_View_Zoom>(2, 3), 0) << "read and ignored";
         EXPECT_EQ(connection_->Request(2, "IPC_View_Teleport", IPC_View_Close::Encode(2)), kStatusUnknownViewRequest);
         EXPECT_EQ(Request<IPC_View_Close>(2), 0);
         EXPECT_EQ(connection_->removed, std::vector<uint32_t>{2});
         EXPECT_EQ(Request<IPC_View_Refresh>(2), kStatusViewNotFound) << "a request after close";
         EXPECT_EQ(LogLines("browser id=1 close"), std::vector<std::string>{"browser id=1 close"});
       }});
}

TEST_F(StubEngineTest, RequestsWithoutABrowserDoNothing) {
  Run({[&] {
    AddView(4, u"{}", false);
    engine_.ClearLog();
    EXPECT_EQ(Request<IPC_View_Refresh>(4), 0);
    EXPECT_EQ(Request<IPC_View_Back>(4), 0);
    EXPECT_EQ(Request<IPC_View_Navigate>(4, std::u16string(u"https://a.test/"), 0), 0);
    EXPECT_EQ(Request<IPC_View_ExecScriptEx>(4, std::u16string(u"x"), 0), 0);
    EXPECT_EQ(Request<IPC_View_ShowDevTools>(4, 0ull, 0, 0, 0, 0), 0);
    EXPECT_EQ(Request<IPC_View_Show>(4, 1u), 0);
    EXPECT_EQ(Request<IPC_View_Focus>(4), 0);
    EXPECT_EQ(Request<IPC_View_SetWindowPos>(4, 0ull, 1, 1, 1, 1, 0u), 0);
    EXPECT_EQ(Request<IPC_View_AcceptDragFileEvent>(4, 1u), 0);
    EXPECT_EQ(engine_.Log(), "");
    EXPECT_TRUE(connection_->events.empty());
  }});
}

TEST_F(StubEngineTest, CookiesAndPageRequestsGoThroughTheEngine) {
  vq::platform::ScopedTempFolder web;
  std::ofstream(web / "data.txt") << "hello";
  SetLocalWebResourcePath(vq::text::from_utf8(web.path()));
  const std::u16string page = vq::text::from_utf8("{\"url\":\"file://" + web.path() + "/index.html\"}");
  const std::u16string read =
      vq::text::from_utf8("stub.read({\"file\":\"" + (web / "data.txt") + "\",\"readsize\":5})");
  Run({[&] {
         AddView(6, page);
         EngineHostObject* host = app_.GetHostObject();
         ShortCookieRecord set{};
         std::strcpy(set.address, "https://a.test:443/");
         std::strcpy(set.name, "sid");
         std::strcpy(set.value, "abc");
         std::strcpy(set.path, "/");
         set.flag_a = 1;
         EXPECT_EQ(host->ExecuteCommand(kEngineSetCookie, &set), 0);
         ShortCookieRecord get{};
         std::strcpy(get.address, "https://a.test/");
         EXPECT_EQ(host->ExecuteCommand(kEngineGetCookie, &get), 0);
       },
       [&] {
         ASSERT_EQ(owner_.cookie_results.size(), 1u);
         EXPECT_EQ(owner_.cookie_results[0].first, u"https://a.test/");
         EXPECT_EQ(owner_.cookie_results[0].second, u"cookie[0]: sid=abc; path=/; secure\n");
         ASSERT_EQ(LogLines("host-command code=1").size(), 1u);
         EXPECT_EQ(LogLines("host-command code=1")[0].substr(0, 33), "host-command code=1 bytes=6874747")
             << "record bytes";
         EXPECT_EQ(Request<IPC_View_ExecScriptEx>(6, read, 0), 0);
       },
       [&] {
         EXPECT_EQ(LogLines("command id=1 code=15"), std::vector<std::string>{"command id=1 code=15 size=5"});
         EXPECT_EQ(LogLines("page-answer"),
                   std::vector<std::string>{"page-answer id=1 request=1 result=5 size=5 data=68656c6c6f"});
       }});
  ResetHostFoldersForTesting();
}

}  // namespace
