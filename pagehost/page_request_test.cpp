#include "pagehost/page_request.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "pagehost/chrome_app.h"
#include "pagehost/host_folders.h"
#include "pagehost/pagehost_test_support.h"
#include "pagehost/web_browser.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"

namespace {

using vq::text::from_utf8;

using pagehost::testing::FakeEngineBrowser;

class PageRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    web_ = temp_ / "web";
    ASSERT_EQ(mkdir(web_.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((web_ + "/sub").c_str(), 0700), 0);
    std::ofstream(web_ + "/sub/page.txt") << "0123456789";
    std::ofstream(temp_ / "secret.txt") << "secret";
    ASSERT_EQ(symlink((temp_ / "secret.txt").c_str(), (web_ + "/link.txt").c_str()), 0);
    SetLocalWebResourcePath(from_utf8(web_));
  }
  void TearDown() override { ResetHostFoldersForTesting(); }

  PageRequestAnswer Serve(const std::string& json) { return ServeReadRequest(&browser_, json, from_utf8(web_)); }
  std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

  vq::platform::ScopedTempFolder temp_;
  std::string web_;
  FakeEngineBrowser browser_;
};

TEST_F(PageRequestTest, OnlyFileUrlsInsideTheLocalWebPathAreLocalPages) {
  struct Case {
    std::string url;
    bool local;
  };
  const Case cases[] = {
      {"file://" + web_ + "/index.html", true},
      {"FILE://" + web_ + "/sub/a.html?x=1#y", true},
      {"file://localhost" + web_ + "/index.html", true},
      {"file://" + web_ + "/%73ub/a.html", true},
      {"file://" + web_, false},
      {"file://" + web_ + "/../secret.txt", false},
      {"file://" + web_ + "/%2e%2e/secret.txt", false},
      {"file://" + web_ + "x/index.html", false},
      {"file://other.host" + web_ + "/index.html", false},
      {"https://a.test" + web_ + "/index.html", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(IsLocalWebPage(from_utf8(c.url), from_utf8(web_)), c.local);
  }
  EXPECT_FALSE(IsLocalWebPage(from_utf8("file://" + web_ + "/index.html"), u"")) << "no local web path";
}

TEST_F(PageRequestTest, ReadsSizesAndBytesOfFilesInsideThePathOnly) {
  const std::string page = Quoted(web_ + "/sub/page.txt");
  struct Case {
    const char* name;
    std::string json;
    int32_t result;
    std::string data;
  };
  const Case cases[] = {
      {"size", "{\"file\":" + page + ",\"getfilesize\":1}", 10, ""},
      {"bytes", "{\"file\":" + page + ",\"readsize\":4}", 4, "0123"},
      {"bytes at an offset", "{\"file\":" + page + ",\"readsize\":3,\"offset\":7}", 3, "789"},
      {"past the end", "{\"file\":" + page + ",\"readsize\":4,\"offset\":8}", kPageRequestCannotRead, ""},
      {"read size 0", "{\"file\":" + page + ",\"readsize\":0}", kPageRequestBad, ""},
      {"over 16 MiB", "{\"file\":" + page + ",\"readsize\":16777217}", kPageRequestBad, ""},
      {"negative offset", "{\"file\":" + page + ",\"readsize\":1,\"offset\":-1}", kPageRequestBad, ""},
      {"neither key", "{\"file\":" + page + "}", kPageRequestBad, ""},
      {"missing file", "{\"file\":" + Quoted(web_ + "/none.txt") + ",\"readsize\":0}", kPageRequestMissing, ""},
      {"file outside the path", "{\"file\":" + Quoted(temp_ / "secret.txt") + ",\"getfilesize\":1}",
       kPageRequestMissing, ""},
      {"dot-dot out of the path", "{\"file\":" + Quoted(web_ + "/sub/../../secret.txt") + ",\"getfilesize\":1}",
       kPageRequestMissing, ""},
      {"a link that leads out", "{\"file\":" + Quoted(web_ + "/link.txt") + ",\"readsize\":6}", kPageRequestMissing,
       ""},
      {"relative path", "{\"file\":\"sub/page.txt\",\"getfilesize\":1}", kPageRequestMissing, ""},
      {"a folder", "{\"file\":" + Quoted(web_ + "/sub") + ",\"getfilesize\":1}", kPageRequestCannotOpen, ""},
      {"not JSON", "not json", kPageRequestBad, ""},
      {"not an object", "[1]", kPageRequestBad, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PageRequestAnswer answer = Serve(c.json);
    EXPECT_EQ(answer.result, c.result);
    EXPECT_EQ(answer.data ? std::string(static_cast<const char*>(answer.data), answer.size) : "", c.data);
  }
  browser_.give_buffers = false;
  EXPECT_EQ(Serve("{\"file\":" + page + ",\"readsize\":4}").result, kPageRequestNoBuffer);
}

TEST_F(PageRequestTest, OnlyTrustedViewsOnLocalPagesAreServed) {
  pagehost::testing::RecordingProcessHandler owner;
  CChromeApp app(&owner, {vq::platform::SettingsStore("/nonexistent"), [] { return int64_t{0}; }});
  struct NoHost final : EngineHostObject {
    int32_t CreateBrowser(ShellWebBrowserEvent*, uint64_t, const char16_t*, bool, bool) override { return 0; }
    int32_t ExecuteCommand(int32_t, void*) override { return 0; }
  } host;
  app.SetHostObject(&host);
  pagehost::testing::RecordingHandler handler;
  const std::string request = "{\"file\":" + Quoted(web_ + "/sub/page.txt") + ",\"getfilesize\":1}";
  struct Case {
    const char* name;
    std::string page;
    uint32_t flags;
    const char* command;
    std::vector<int32_t> results;
  };
  const Case cases[] = {
      {"local page", "file://" + web_ + "/index.html", 0, "read", {10}},
      {"remote page", "https://a.test/", 0, "read", {kPageRequestMissing}},
      {"flagged untrusted",
       "file://" + web_ + "/index.html",
       CWebBrowser::kFlagUntrusted,
       "read",
       {kPageRequestMissing}},
      {"another command", "file://" + web_ + "/index.html", 0, "write", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CWebBrowser* sink = nullptr;
    ASSERT_EQ(app.CreateBrowser(0, u"", &handler, c.flags, &sink), 0);
    FakeEngineBrowser browser;
    browser.url = c.page;
    sink->SetEngineBrowser(&browser);
    sink->OnPageRequest(c.command, request.c_str(), 77);
    std::vector<int32_t> results;
    for (const auto& answer : browser.answers) {
      EXPECT_EQ(answer.id, 77);
      results.push_back(answer.result);
    }
    EXPECT_EQ(results, c.results);
    sink->CloseBrowser();
  }
}

}  // namespace
