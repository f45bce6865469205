#include "pagehost/render_view.h"

#include <gtest/gtest.h>

#include "pagehost/chrome_app.h"
#include "pagehost/page_call_limits.h"
#include "pagehost/pagehost_test_support.h"
#include "pagehost/web_browser.h"
#include "platform/compiler/container_warnings.h"

namespace {

using namespace pagehost::ipc;
using pagehost::testing::RecordedEvent;
using pagehost::testing::RecordingConnection;
using pagehost::testing::RecordingProcessHandler;
using pagehost::testing::ScriptedPump;
using pagehost::testing::StubEngineModule;
using YY::Base::Memory::MakeRefPtr;
using YY::Base::Memory::RefPtr;

// Little-endian items written out by hand, apart from the catalogue.
std::string Le(uint64_t v, int bytes) {
  std::string b(bytes, '\0');
  for (int i = 0; i < bytes; ++i)
    b[i] = static_cast<char>(v >> (8 * i));
  return b;
}
std::string Item(size_t size, size_t length, const std::string& payload) {
  return Le(size, 4) + Le(length, 4) + Le(0, 8) + payload;
}
std::string U32(uint32_t v) { return Item(20, 4, Le(v, 4)); }
std::string U64(uint64_t v) { return Item(24, 8, Le(v, 8)); }
std::string U16(uint16_t v) { return Item(18, 2, Le(v, 2)); }
std::string U8(uint8_t v) { return Item(17, 1, Le(v, 1)); }
std::string Empty() { return Item(16, 0, ""); }
std::string Text(const std::u16string& t) {
  std::string units;
  for (char16_t c : t)
    units += Le(c, 2);
  return Item(18 + units.size(), units.size(), units + std::string(2, '\0'));
}
std::string Message(const std::string& name, const std::string& items) {
  const std::string all = Item(17 + name.size(), name.size(), name + '\0') + items;
  return Le(16 + all.size(), 4) + Le(all.size(), 4) + Le(0, 8) + all;
}
std::string Bytes(const Webarbor::Ipc::IpcMessage& m) { return std::string(m.GetString(), m.GetLength()); }

using RenderViewTest = pagehost::testing::StubEngineFixture;

// GCC 12 at -O3 sees std::string's copy pass a bound its own size check rules out.
VQ_CONTAINER_WARNINGS_OFF
TEST_F(RenderViewTest, EachViewEventIsItsExactMessage) {
  CRenderView* view = nullptr;
  struct Case {
    const char* name;
    std::function<void(CRenderView*)> trigger;
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      {"popup",
       [](CRenderView* v) { EXPECT_FALSE(v->OnBeforePopup(v->GetSink(), u"https://p.test/")); },
       {Message("IPC_ViewHost_OnNewWindow3",
                U32(7) + U32(0) + Empty() + U32(0) + Text(u"") + Text(u"https://p.test/"))}},
      {"created",
       [](CRenderView* v) { v->OnAfterCreated(v->GetSink()); },
       {Message("IPC_ViewHost_OnInitViewReady", U32(7) + U64(0x1001))}},
      {"load end",
       [](CRenderView* v) { v->OnLoadEnd(v->GetSink(), 0); },
       {Message("IPC_ViewHost_OnDocumentComplete", U32(7) + Empty() + Text(u"https://a.test/"))}},
      {"load error",
       [](CRenderView* v) { v->OnLoadError(v->GetSink(), -105, u"not sent", u"https://e.test/"); },
       {Message("IPC_ViewHost_OnNavigateError",
                U32(7) + Empty() + Text(u"https://e.test/") + Text(u"") + U32(static_cast<uint32_t>(-105)) + Empty())}},
      {"title",
       [](CRenderView* v) { v->OnTitleChange(v->GetSink(), u"T\u00EF"); },
       {Message("IPC_ViewHost_OnTitleChange", U32(7) + Text(u"T\u00EF"))}},
      {"loading state",
       [](CRenderView* v) { v->OnLoadingStateChange(v->GetSink(), true, true, false); },
       {Message("IPC_ViewHost_OnCommandStateChange", U32(7) + U32(2) + U8(1)),
        Message("IPC_ViewHost_OnCommandStateChange", U32(7) + U32(1) + U8(0))}},
      {"address",
       [](CRenderView* v) { v->OnAddressChange(v->GetSink(), u"u"); },
       {Message("IPC_ViewHost_OnUrlChange", U32(7) + Text(u"u"))}},
      {"external call",
       [](CRenderView* v) {
         int32_t flag = 0;
         std::u16string result;
         EXPECT_TRUE(v->OnExternalCall(v->GetSink(), u"a", u"b", u"", u"d", &flag, &result));
         EXPECT_EQ(flag, 0);
         EXPECT_TRUE(result.empty());
       },
       {Message("IPC_ViewHost_AppCmdInvoke", U32(7) + Text(u"a") + Text(u"b") + Text(u"") + Text(u"d"))}},
      {"drag",
       [](CRenderView* v) { v->OnDragEnter(v->GetSink(), u"x"); },
       {Message("IPC_ViewHost_OnDragEnter", U32(7) + Text(u"x"))}},
      {"tab",
       [](CRenderView* v) { v->OnOpenUrlForTab(v->GetSink(), u"t"); },
       {Message("IPC_ViewHost_OnOpenUrlForTab", U32(7) + Text(u"t"))}},
      {"download",
       [](CRenderView* v) { v->OnDownload(v->GetSink(), u"d"); },
       {Message("IPC_ViewHost_OnDownloadUrl", U32(7) + Text(u"d"))}},
      {"key",
       [](CRenderView* v) { v->SendEvent<IPC_ViewHost_OnKeyBoard>(0x20041u); },
       {Message("IPC_ViewHost_OnKeyBoard", U32(7) + U32(0x20041))}},
      {"drop switch",
       [](CRenderView* v) { v->AcceptDragFileEvent(false); },
       {Message("IPC_ViewHost_AcceptDragFileEventCallBack", U32(7) + U32(0))}},
      {"dropped files",
       [](CRenderView* v) { v->SendEvent<IPC_ViewHost_OnDropFiles>(3u, 4u, std::u16string(u"a|b||")); },
       {Message("IPC_ViewHost_OnDropFiles", U32(7) + U32(3) + U32(4) + Text(u"a|b||"))}},
      {"render gone",
       [](CRenderView* v) { v->OnRenderGone(v->GetSink()); },
       {Message("IPC_ViewHost_OnRenderGone", U32(7))}},
      {"dpi",
       [](CRenderView* v) { v->SendEvent<IPC_ViewHost_OnDpiChanged>(144u); },
       {Message("IPC_ViewHost_OnDpiChanged", U32(7) + U32(144))}},
      {"closing",
       [](CRenderView* v) { v->OnBeforeClose(v->GetSink()); },
       {Message("IPC_ViewHost_OnAppWindowDestory", U32(7))}},
      {"close command",
       [](CRenderView* v) { v->SendEvent<IPC_ViewHost_OnAppWindowClose>(274u); },
       {Message("IPC_ViewHost_OnAppWindowClose", U32(7) + U32(274))}},
      {"display",
       [](CRenderView* v) { v->SendEvent<IPC_ViewHost_OnDisplayChange>(32ull, uint16_t{1920}, uint16_t{1080}); },
       {Message("IPC_ViewHost_OnDisplayChange", U32(7) + U64(32) + U16(1920) + U16(1080))}},
      {"navigated",
       [](CRenderView* v) { v->OnMainFrameNavigated(v->GetSink(), u"n"); },
       {Message("IPC_ViewHost_OnDidNavigateMainFrame", U32(7) + Text(u"n"))}},
      {"main frame loaded",
       [](CRenderView* v) { v->OnMainFrameLoadCompleted(v->GetSink(), u"a", u"b", 200, -1); },
       {Message("IPC_ViewHost_OnMainFrameLoadCompleted",
                U32(7) + Text(u"a") + Text(u"b") + U32(200) + U32(0xFFFFFFFF))}},
  };
  Run({[&] { view = AddView(7, u"{\"url\":\"https://a.test/\"}"); },
       [&] {
         ASSERT_TRUE(view->IsBrowserCreated());
         for (const Case& c : cases) {
           SCOPED_TRACE(c.name);
           const size_t mark = connection_->events.size();
           c.trigger(view);
           std::vector<std::string> sent;
           for (size_t i = mark; i < connection_->events.size(); ++i)
             sent.push_back(Bytes(connection_->events[i].bytes));
           EXPECT_EQ(sent, c.messages);
         }
       }});
}
VQ_CONTAINER_WARNINGS_ON

TEST_F(RenderViewTest, EventsNeedTheirBrowserAndTheirConnection) {
  CRenderView* view = nullptr;
  std::vector<RecordedEvent> mirror;
  connection_->mirror = &mirror;
  Run({[&] {
         view = AddView(3, u"{}");
         // Before the engine reports the browser: a load error sends nothing.
         view->OnLoadError(view->GetSink(), -2, u"", u"u");
         view->OnLoadEnd(view->GetSink(), 0);
         EXPECT_TRUE(mirror.empty());
       },
       [&] {
         EXPECT_EQ(connection_->NamesSince(), std::vector<std::string>{"IPC_ViewHost_OnInitViewReady"});
         // An event too large for the client's connection is dropped; the next one goes.
         view->OnTitleChange(view->GetSink(), std::u16string((16u << 20) / 2, u'x'));
         view->OnTitleChange(view->GetSink(), u"small");
         EXPECT_EQ(connection_->NamesSince(1), std::vector<std::string>{"IPC_ViewHost_OnTitleChange"});
       },
       [&] {
         // The view outlives its connection: events go nowhere, without error.
         std::unique_ptr<CRenderView> kept = std::move(connection_->views[3]);
         connection_.Reset();
         const size_t before = mirror.size();
         kept->OnTitleChange(kept->GetSink(), u"late");
         kept->OnRenderGone(kept->GetSink());
         EXPECT_EQ(mirror.size(), before);
         kept->Close();  // nobody to remove it from
       }});
}

TEST_F(RenderViewTest, PageCallsPastTheirBoundsAreRefusedInTheHostAndAnsweredWhereTheyNameACallback) {
  // The third text of a call, naming `callback`, with `pad` characters more.
  const auto arguments = [](const std::string& callback, size_t pad) {
    return u"[0,\"{\\\"callbackName\\\":\\\"" + std::u16string(callback.begin(), callback.end()) +
           u"\\\",\\\"p\\\":\\\"" + std::u16string(pad, u'p') + u"\\\"}\"]";
  };
  struct Case {
    const char* name;
    std::u16string key;
    std::u16string texts;
    size_t waiting;
    bool sent;
    std::string answer;  // the script run in the page, "" for none
  };
  const std::vector<Case> cases = {
      {"an ordinary call", u"getAppInfo", arguments("cb", 16), 0, true, ""},
      {"4.6 million characters", u"getAppInfo", arguments("cb", 4'600'000), 0, false,
       R"(cb({"code":1,"msg":"the call is too large"}))"},
      {"just past the bound", u"getAppInfo", arguments("cb", kMaxPageCallUnits), 0, false,
       R"(cb({"code":1,"msg":"the call is too large"}))"},
      {"a 4 KB key, malformed", std::u16string(4096, u'k'), u"[0,", 0, false, ""},
      {"while the client is behind", u"getAppInfo", arguments("late", 16), kMaxWaitingPageCallBytes + 1, false,
       R"(late({"code":1,"msg":"too many calls wait"}))"},
  };
  CRenderView* view = nullptr;
  Run({[&] { view = AddView(7, u"{}"); },
       [&] {
         for (const Case& c : cases) {
           SCOPED_TRACE(c.name);
           engine_.ClearLog();
           const size_t before = connection_->events.size();
           connection_->waiting = c.waiting;
           int32_t flag = 0;
           std::u16string result;
           EXPECT_TRUE(view->OnExternalCall(view->GetSink(), u"", c.key, c.texts, u"", &flag, &result));
           EXPECT_EQ(connection_->NamesSince(before),
                     c.sent ? std::vector<std::string>{"IPC_ViewHost_AppCmdInvoke"} : std::vector<std::string>{});
           const std::vector<std::string> scripts = LogLines("script ");
           if (c.answer.empty())
             EXPECT_TRUE(scripts.empty());
           else
             EXPECT_EQ(scripts, std::vector<std::string>{"script id=1 flag=-1 text=" + c.answer});
         }
       }});
}

TEST_F(RenderViewTest, ChannelModeSendsRecordsAndReadsItsOwnFieldOrder) {
  struct RecordingOwner final : RenderViewOwner {
    void SendViewRecord(const std::u16string& name, const std::vector<std::u16string>& fields) override {
      records.push_back({name, fields});
    }
    void RemoveView(uint32_t id) override { removed.push_back(id); }
    std::vector<std::pair<std::u16string, std::vector<std::u16string>>> records;
    std::vector<uint32_t> removed;
  } owner;
  std::unique_ptr<CRenderView> view;
  Run({[&] {
         view = std::make_unique<CRenderView>(9, &owner);
         view->SetOptions(std::make_shared<CChromeContext>(CChromeContext::Parse(u"{\"url\":\"https://c.test/\"}")));
         EXPECT_EQ(view->CreateBrowser(&app_), 0);
       },
       [&] {
         ASSERT_FALSE(owner.records.empty());
         EXPECT_EQ(owner.records[0].first, u"IPC_ViewHost_OnInitViewReady");
         EXPECT_EQ(owner.records[0].second, (std::vector<std::u16string>{u"9", u"4097"}));
         owner.records.clear();
         view->OnLoadError(view->GetSink(), -3, u"", u"https://c.test/");
         EXPECT_EQ(owner.records[0].second,
                   (std::vector<std::u16string>{u"9", u"0", u"https://c.test/", u"", u"-3", u"0"}));
         // On the channel the first value of IPC_View_Active decides, on the pipe the second.
         engine_.ClearLog();
         EXPECT_EQ(view->HandleChannelRequest("IPC_View_Active", {u"9", u"1", u"0"}), 0);
         EXPECT_EQ(view->HandlePipeRequest("IPC_View_Active",
                                           Webarbor::Ipc::ParseIpcMessage(IPC_View_Active::Encode(9, 1, 0)).arguments),
                   0);
         EXPECT_EQ(LogLines("window id=1 show-window"),
                   (std::vector<std::string>{"window id=1 show-window 5", "window id=1 show-window 0"}));
         EXPECT_EQ(view->HandleChannelRequest("IPC_View_Nope", {}), kStatusUnknownViewRequest);
         // Asked for again: the existing view only moves under its new parent.
         engine_.ClearLog();
         view->Reparent(0x77, 1, 2, 3, 4);
         EXPECT_EQ(LogLines("window id=1"), (std::vector<std::string>{"window id=1 set-parent 119",
                                                                      "window id=1 position 0 1 2 3 4 flags=540"}));
         view->Close();
         EXPECT_EQ(owner.removed, std::vector<uint32_t>{9});

         // A view of a browser made elsewhere ("browserid" above 0) gets none of its own.
         owner.records.clear();
         CRenderView adopted(10, &owner);
         adopted.SetOptions(std::make_shared<CChromeContext>(CChromeContext::Parse(u"{\"browserid\":5}")));
         EXPECT_EQ(adopted.CreateInRenderProcess(&app_, 0x77, 0, 0, 10, 10), 0);
         ASSERT_EQ(owner.records.size(), 1u);
         EXPECT_EQ(owner.records[0].second, (std::vector<std::u16string>{u"10", u"0"}));
         EXPECT_TRUE(LogLines("create").empty());
       }});
}

}  // namespace

namespace {

TEST_F(RenderViewTest, KeyRegistrationsMatchKeyCodeFilterAndEveryModifier) {
  Run({[&] {
         CRenderView* view = AddView(4, u"{}");
         view->RegisterKeyboardEvent(0x20041, 0);  // Ctrl+A, key-down only
         view->RegisterKeyboardEvent(0x70, 1);     // F1, key-up only
         view->RegisterKeyboardEvent(0x70, 2);     // F1, either
       },
       [&] {
         CRenderView* view = connection_->views[4].get();
         struct Case {
           const char* name;
           uint32_t message;
           uint64_t key;
           int64_t modifiers;
           std::optional<uint32_t> reported;
         };
         const Case cases[] = {
             {"ctrl+a down", kKeyDown, 0x41, kKeyControlDown, 0x20041},
             {"ctrl+shift+a down", kKeyDown, 0x41, kKeyControlDown | kKeyShiftDown, std::nullopt},
             {"ctrl+a up", kKeyUp, 0x41, kKeyControlDown, std::nullopt},
             {"a down", kKeyDown, 0x41, 0, std::nullopt},
             {"ctrl+b down", kKeyDown, 0x42, kKeyControlDown, std::nullopt},
             {"f1 down: the first registration that admits it", kKeyDown, 0x70, 0, 0x70},
             {"f1 up", kKeyUp, 0x70, 0, 0x70},
             {"alt+f1 down", kSysKeyDown, 0x70, kKeyAltDown, std::nullopt},
         };
         for (const Case& c : cases) {
           SCOPED_TRACE(c.name);
           const size_t before = connection_->events.size();
           EXPECT_EQ(view->OnKeyMessage(c.message, c.key, c.modifiers), c.reported.has_value());
           if (!c.reported) {
             EXPECT_EQ(connection_->events.size(), before);
             continue;
           }
           ASSERT_EQ(connection_->events.size(), before + 1);
           EXPECT_EQ(Bytes(connection_->events.back().bytes),
                     Message("IPC_ViewHost_OnKeyBoard", U32(4) + U32(*c.reported)));
         }
       }});
}

TEST_F(RenderViewTest, TheWatchedWindowReportsCloseDpiAndDisplayAndKeepsTheSkipOptions) {
  Run({[&] {
         AddView(5,
                 u"{\"NotifySC_CLOSE\":true,\"SkipUpdatePointForWM_WINDOWPOSCHANGING\":true,"
                 u"\"SkipWM_WINDOWPOSCHANGING\":true}");
         CRenderView* child = AddView(6, u"{}", false);
         child->SetParentWindow(0x77);
         EXPECT_EQ(child->CreateBrowser(&app_), 0);
       },
       [&] {
         CRenderView* top = connection_->views[5].get();
         CRenderView* child = connection_->views[6].get();
         EXPECT_TRUE(top->IsWatchingWindow());
         EXPECT_FALSE(child->IsWatchingWindow()) << "a child without options is left alone";
         const size_t before = connection_->events.size();
         EXPECT_TRUE(top->OnWindowMessage(kWindowSysCommand, kSysCommandClose, 0)) << "the window stays";
         EXPECT_FALSE(top->OnWindowMessage(kWindowDpiChanged, 0x00900090, 0));
         EXPECT_FALSE(child->OnWindowMessage(kWindowDpiChanged, 0x00900090, 0));
         EXPECT_FALSE(top->OnWindowMessage(kWindowDisplayChange, 24, (768 << 16) | 1024));
         WindowPositionRecord moved{1, 2, 3, 4, kPositionNoZOrder};
         EXPECT_TRUE(top->OnWindowMessage(kWindowPositionChanging, 0, reinterpret_cast<int64_t>(&moved)));
         EXPECT_EQ(moved.flags, kPositionNoZOrder | kPositionNoMove);
         WindowPositionRecord state{1, 2, 3, 4, kPositionStateChanged};
         top->OnWindowMessage(kWindowPositionChanging, 0, reinterpret_cast<int64_t>(&state));
         EXPECT_EQ(state.flags, kPositionStateChanged);
         ASSERT_EQ(connection_->events.size(), before + 3);
         EXPECT_EQ(Bytes(connection_->events[before].bytes),
                   Message("IPC_ViewHost_OnAppWindowClose", U32(5) + U32(274)));
         EXPECT_EQ(Bytes(connection_->events[before + 1].bytes),
                   Message("IPC_ViewHost_OnDpiChanged", U32(5) + U32(0x90)));
         EXPECT_EQ(Bytes(connection_->events[before + 2].bytes),
                   Message("IPC_ViewHost_OnDisplayChange", U32(5) + U64(24) + U16(1024) + U16(768)));
         // The engine's own window reaches the handler the view set.
         top->ExecScript(u"stub.window(274,61536,0)");
       },
       [&] {
         EXPECT_EQ(LogLines("window-message id=1"), std::vector<std::string>{"window-message id=1 handled=1"});
         connection_->views[5]->Close();
       },
       [&] { EXPECT_EQ(LogLines("window id=1 message-handler").back(), "window id=1 message-handler removed"); }});
}

TEST_F(RenderViewTest, DroppedFilesAreOneTextAtThePointIn96DpiPixels) {
  Run({[&] { AddView(8, u"{}"); },
       [&] {
         CRenderView* view = connection_->views[8].get();
         const char16_t* names[] = {u"/home/u/a", u"/home/u/b"};
         view->OnDropFiles({151, 76, 2, 0, names, 1.5});
         view->OnDropFiles({10, 20, 0, 0, nullptr, 0.0});
         ASSERT_GE(connection_->events.size(), 2u);
         EXPECT_EQ(Bytes(connection_->events[connection_->events.size() - 2].bytes),
                   Message("IPC_ViewHost_OnDropFiles", U32(8) + U32(100) + U32(50) + Text(u"/home/u/a|/home/u/b||")));
         EXPECT_EQ(Bytes(connection_->events.back().bytes),
                   Message("IPC_ViewHost_OnDropFiles", U32(8) + U32(10) + U32(20) + Text(u"|")));
       }});
}

}  // namespace
