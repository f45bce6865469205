#include "pagehost/web_browser.h"

#include <gtest/gtest.h>

#include <thread>

#include "pagehost/chrome_app.h"
#include "pagehost/pagehost_test_support.h"
#include "platform/text/utf.h"

namespace {

using pagehost::testing::RecordingHandler;
using pagehost::testing::RecordingProcessHandler;

using pagehost::testing::FakeEngineBrowser;

// An engine host object that records the browsers asked for.
class FakeHostObject final : public EngineHostObject {
 public:
  int32_t CreateBrowser(ShellWebBrowserEvent* sink, uint64_t parent, const char16_t* url, bool transparent,
                        bool with_window) override {
    sinks.push_back(static_cast<CWebBrowser*>(sink));
    created.push_back(std::to_string(parent) + " " + vq::text::to_utf8(url) + " " + std::to_string(transparent) +
                      std::to_string(with_window));
    return 0;
  }
  int32_t ExecuteCommand(int32_t, void*) override { return 0; }
  std::vector<CWebBrowser*> sinks;
  std::vector<std::string> created;
};

class WebBrowserTest : public ::testing::Test {
 protected:
  CWebBrowser* Make(uint32_t flags) {
    app_.SetHostObject(&host_);
    CWebBrowser* sink = nullptr;
    EXPECT_EQ(app_.CreateBrowser(5, u"https://a.test/", &handler_, flags, &sink), 0);
    sink->SetEngineBrowser(&engine_);
    return sink;
  }

  RecordingProcessHandler owner_;
  CChromeApp app_{&owner_, {vq::platform::SettingsStore("/nonexistent"), [] { return int64_t{0}; }}};
  FakeHostObject host_;
  FakeEngineBrowser engine_;
  RecordingHandler handler_;
};

TEST_F(WebBrowserTest, EachEngineEventBecomesItsHandlerCallAndAnswer) {
  struct Case {
    int32_t code;
    int32_t a;
    int32_t b;
    const char16_t* text1;
    std::vector<std::string> calls;
    int32_t answer;  // the engine's preset is -1
    uint32_t flags = 0;
  };
  const Case cases[] = {
      {1, 1, 0, u"u1", {"address u1"}, 1},
      {2, 1, 0, u"u2", {"address u2"}, 1},
      {1, 0, 0, u"u1", {}, 1},
      {3, 0, 0, nullptr, {}, 1},
      {4, 1, 105, u"u4", {"error 105 Network Error #105 u4"}, 0},
      {4, 1, 0, u"u4", {}, 1},
      {4, 0, 7, u"u4", {}, -1},
      {5, 0, 0, nullptr, {"state 100"}, -1},
      {6, 0, 0, nullptr, {"state 000"}, -1},
      {9, 0, 0, nullptr, {"load-end -1"}, -1},
      {10, 0, 0, nullptr, {"load-end -1"}, -1},
      {15, 0, 0, u"p", {"popup p"}, 0},
      {17, 0, 1, nullptr, {}, -1},
      {20, 0, 0, u"n", {"navigated n"}, -1},
      {21, 0, 0, nullptr, {}, -1},
      {21, 0, 0, nullptr, {}, 1, CWebBrowser::kFlagContextMenu},
      {22, 0, 0, nullptr, {"created"}, -1},
      {23, 0, 0, u"d", {"download d"}, 0},
      {27, 3, -4, u"t1", {"completed t1 t2 3 -4"}, -1},
      {28, 0, 9, nullptr, {}, -1},
      {30, 0, 0, nullptr, {"new-window-active"}, 0},
      {31, 0, 0, nullptr, {"gone"}, -1},
      {32, 0, 0, u"t", {"tab t"}, 0},
      {32, 0, 0, u"t", {"tab t"}, 1, CWebBrowser::kFlagOpenUrlForTab},
      {34, 0, -2, u"u", {"error -2 t2 u"}, 0},
      {35, 0, 0, nullptr, {}, 1},
      {36, 0, 0, u"x", {"drag x"}, 1},
      {53, 0, 0, nullptr, {}, 1},
      {99, 0, 0, nullptr, {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    CWebBrowser* sink = Make(c.flags);
    handler_.calls.clear();
    int32_t answer = -1;
    sink->OnBrowserEvent(c.code, c.text1, u"t2", c.a, c.b, &answer);
    EXPECT_EQ(handler_.calls, c.calls);
    EXPECT_EQ(answer, c.answer);
  }
}

TEST_F(WebBrowserTest, StoredValuesAndDetachedHandlers) {
  CWebBrowser* sink = Make(0);
  int32_t answer = -1;
  sink->OnBrowserEvent(28, nullptr, nullptr, 0, 42, &answer);
  sink->OnBrowserEvent(9, nullptr, nullptr, 0, 0, &answer);
  handler_.new_window_active = 5;
  sink->OnBrowserEvent(30, nullptr, nullptr, 0, 0, &answer);
  EXPECT_EQ(handler_.calls, (std::vector<std::string>{"load-end 42", "new-window-active"}));
  EXPECT_EQ(answer, 1) << "a non-zero answer of the view is 1";

  handler_.calls.clear();
  sink->DetachHandler();
  sink->OnBrowserEvent(1, u"x", nullptr, 1, 0, &answer);
  EXPECT_TRUE(handler_.calls.empty()) << "no handler, no call";
}

TEST_F(WebBrowserTest, ThePollReportsOnlyWhatChanged) {
  CWebBrowser* sink = Make(0);
  int32_t answer = -1;
  sink->OnBrowserEvent(5, nullptr, nullptr, 0, 0, &answer);
  engine_.url = "https://a.test/1";
  engine_.title = u"One";
  engine_.forward = true;
  handler_.calls.clear();
  sink->OnBrowserEvent(17, nullptr, nullptr, 0, 0, &answer);
  EXPECT_EQ(handler_.calls, (std::vector<std::string>{"address https://a.test/1", "title One", "state 101"}));

  handler_.calls.clear();
  sink->OnBrowserEvent(17, nullptr, nullptr, 0, 0, &answer);
  EXPECT_TRUE(handler_.calls.empty()) << "nothing changed";

  // Event 5 reports forward as 0; the next poll that sees a change gives the stored one.
  sink->OnBrowserEvent(5, nullptr, nullptr, 0, 0, &answer);
  engine_.back = true;
  engine_.url.clear();
  sink->OnBrowserEvent(17, nullptr, nullptr, 0, 0, &answer);
  EXPECT_EQ(handler_.calls, (std::vector<std::string>{"state 100", "state 111"})) << "an empty URL is not reported";
}

TEST_F(WebBrowserTest, ExternalCallsKeepTheirResultPerThread) {
  CWebBrowser* sink = Make(0);
  int32_t flag = 0;
  const char* first = sink->OnExternalCall("a", nullptr, "c", "d", &flag);
  EXPECT_STREQ(first, "a!");
  EXPECT_EQ(flag, 3);
  const std::string first_copy = first;
  const char* other = nullptr;
  std::thread([&] {
    int32_t other_flag = 0;
    other = sink->OnExternalCall("bb", "", "", "", &other_flag);
    EXPECT_STREQ(other, "bb!");
  }).join();
  EXPECT_STREQ(first, "a!") << "the other thread's call left this thread's result alone";
  EXPECT_NE(static_cast<const void*>(first), static_cast<const void*>(other));
  EXPECT_EQ(handler_.calls.front(), "external a||c|d");
}

TEST_F(WebBrowserTest, SinksLiveUntilTheEngineAndTheViewAreDone) {
  CWebBrowser* closed_by_view = Make(0);
  closed_by_view->CloseBrowser();
  EXPECT_EQ(engine_.closes, 1);
  int32_t answer = -1;
  closed_by_view->OnBrowserEvent(26, nullptr, nullptr, 0, 0, &answer);  // the engine's last call; freed now
  EXPECT_TRUE(handler_.calls.empty()) << "the view had let go";

  CWebBrowser* closed_by_engine = Make(0);
  closed_by_engine->OnBrowserEvent(26, nullptr, nullptr, 0, 0, &answer);
  EXPECT_EQ(handler_.calls, (std::vector<std::string>{"closing"}));
  EXPECT_EQ(closed_by_engine->GetEngineBrowser(), nullptr);
  EXPECT_TRUE(closed_by_engine->IsFinished());
  closed_by_engine->DetachHandler();  // the view lets go last; freed now

  // A view that closed before its browser existed gets no browser left over.
  app_.SetHostObject(&host_);
  CWebBrowser* early = nullptr;
  ASSERT_EQ(app_.CreateBrowser(0, u"u", &handler_, 0, &early), 0);
  early->CloseBrowser();
  early->SetEngineBrowser(&engine_);
  EXPECT_EQ(engine_.closes, 2);
}

TEST_F(WebBrowserTest, BrowsersAreAskedForWithTheCreateFlags) {
  CWebBrowser* sink = nullptr;
  EXPECT_EQ(app_.CreateBrowser(5, u"u", &handler_, 0, &sink), YY::Base::E_FAIL) << "no engine host object yet";
  EXPECT_EQ(sink, nullptr);
  app_.SetHostObject(&host_);
  struct Case {
    uint64_t parent;
    uint32_t flags;
    const char* created;
  };
  const Case cases[] = {
      {5, 0, "5 u 01"},
      {5, CWebBrowser::kFlagTransparent, "0 u 11"},
      {0, 0, "0 u 00"},
      {0, CWebBrowser::kFlagTaskbarIcon, "0 u 01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.created);
    host_.created.clear();
    EXPECT_EQ(app_.CreateBrowser(c.parent, u"u", &handler_, c.flags, &sink), 0);
    EXPECT_EQ(host_.created, (std::vector<std::string>{c.created}));
    EXPECT_EQ(host_.sinks.back(), sink);
  }
}

}  // namespace
