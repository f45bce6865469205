#include "loginservice/downloads/nuv_downloader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "http/http_test_support.h"
#include "loginservice/downloads/login_server_paths.h"
#include "platform/folders/folders.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/net/testing/test_http_server.h"
#include "platform/text/utf.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"

namespace {

using vq::http_testing::PumpUntil;
using vq::net::testing::HttpResponse;
using vq::net::testing::TestHttpServer;
using vq::platform::read_whole_file;
using vq::text::from_utf8;
using vq::text::to_utf8;
using Mode = HttpResponse::Mode;
namespace win = vq::win;

struct PageMessage {
  int task_id;
  intptr_t value;
  uint32_t tick_ms;  // the throttle's last tick when it was sent
};

// The progress throttle's ticks in the test: 130 ms more at every reading.
uint32_t last_tick = 1000;
uint32_t NextTick() { return last_tick += 130; }

// What the page windows of this thread were sent.
std::vector<PageMessage>& PageMessages() {
  static std::vector<PageMessage> messages;
  return messages;
}

win::LResult PageProc(win::Hwnd hwnd, uint32_t message, win::WParam wparam, win::LParam lparam) {
  if (message == NuvDownloader::kDownloadMessage) {
    PageMessages().push_back({static_cast<int>(wparam), lparam, last_tick});
    return 0;
  }
  return win::def_window_proc(hwnd, message, wparam, lparam);
}

class NuvDownloaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vq::http_testing::LoadNetworkLibrary());
    ASSERT_TRUE(server_.ok()) << server_.error();
    static bool registered = win::register_class(win::WndClass{0, &PageProc, {}, u"TestPage"});
    ASSERT_TRUE(registered);
    page_ = win::create_window_ex(0, u"TestPage", u"", 0, 0, 0, 0, 0, win::HWND_MESSAGE, 0, nullptr);
    ASSERT_TRUE(page_);
    PageMessages().clear();
    nuv_.SetAvatarPathReceiver([this](const std::u16string& path) { avatars_.push_back(path); });
    nuv_.SetTickSourceForTesting(&NextTick);
  }
  void TearDown() override { win::destroy_window(page_); }

  // The page's messages for one task, once its end has arrived.
  std::vector<PageMessage> MessagesOf(int id) {
    PumpUntil([&] {
      for (const PageMessage& m : PageMessages()) {
        if (m.task_id == id && (m.value == NuvDownloader::kFailed || m.value == NuvDownloader::kFinished))
          return true;
      }
      return false;
    });
    std::vector<PageMessage> mine;
    for (const PageMessage& m : PageMessages()) {
      if (m.task_id == id)
        mine.push_back(m);
    }
    return mine;
  }

  vq::http_testing::ScopedNetworkHome home_;
  vq::platform::ScopedTempFolder downloads_;
  TestHttpServer server_;
  HttpMsgCallbackSink<CECHttpDownloader> downloader_;
  NuvDownloader nuv_{downloader_};
  win::Hwnd page_;
  std::vector<std::u16string> avatars_;
};

TEST(NuvDownloaderNames, AvatarFilesAreNamedByTheUrlsHash) {
  struct Case {
    const char16_t* url;
    const char* name;
  };
  const Case cases[] = {
      {u"", "2166136261.png"},
      {u"a", "723832900.png"},
      {u"https://cdn.vaultiq.test/u/1.png", "590016338.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(to_utf8(c.url));
    EXPECT_EQ(NuvDownloader::AvatarFileName(u"/cache/user", c.url), u"/cache/user/" + from_utf8(c.name));
  }
}

TEST_F(NuvDownloaderTest, PageDownloadsEndWithFinishedOrFailed) {
  server_.Handle("/file", HttpResponse{200, "file body"});
  server_.Handle("/cut", HttpResponse{200, "0123456789", {}, Mode::Truncate, 5});
  struct Case {
    const char* name;
    const char* path;
    intptr_t end;
    std::string file;  // afterwards; "earlier" was there before
  };
  const Case cases[] = {
      {"200", "/file", NuvDownloader::kFinished, "file body"},
      {"404 leaves no file", "/gone", NuvDownloader::kFailed, ""},
      {"truncated keeps what was there", "/cut", NuvDownloader::kFailed, "earlier"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = downloads_ / "page.bin";
    std::ofstream(target) << "earlier";
    const int id = nuv_.DownloadFile(from_utf8(server_.url(c.path)), from_utf8(target), page_);
    ASSERT_NE(id, 0);
    std::vector<PageMessage> messages = MessagesOf(id);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().value, c.end);
    EXPECT_EQ(read_whole_file(target), c.file);
    EXPECT_EQ(vq::platform::is_regular_file(target), !c.file.empty());
  }
  const vq::net::testing::HttpRequest request = server_.requests().back();
  EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_NE(request.head.find("\r\nUser-Agent:Mozilla/5.0 (Windows NT 10.0; WOW64)"), std::string::npos);
}

TEST_F(NuvDownloaderTest, PageProgressIsAtLeastHalfASecondApart) {
  server_.Handle("/big", HttpResponse{200, std::string(5 << 20, 'p')});
  server_.Handle("/nothing", HttpResponse{200, ""});
  // The transfer's own 100-ms throttle sees time pass too.
  vq::http_testing::ScopedSteppingClock clock(std::chrono::milliseconds(60));
  const int big = nuv_.DownloadFile(from_utf8(server_.url("/big")), from_utf8(downloads_ / "big.bin"), page_);
  std::vector<PageMessage> messages = MessagesOf(big);
  ASSERT_GT(messages.size(), 2u);
  EXPECT_EQ(messages.back().value, NuvDownloader::kFinished);
  for (size_t i = 0; i + 1 < messages.size(); ++i) {
    EXPECT_GE(messages[i].value, 0);
    EXPECT_LE(messages[i].value, 100);
    if (i > 0) {
      EXPECT_GE(messages[i].tick_ms - messages[i - 1].tick_ms, NuvDownloader::kProgressIntervalMs);
      EXPECT_LT(messages[i].tick_ms - messages[i - 1].tick_ms, NuvDownloader::kProgressIntervalMs + 130);
      EXPECT_GE(messages[i].value, messages[i - 1].value);
    }
  }
  const int empty = nuv_.DownloadFile(from_utf8(server_.url("/nothing")), from_utf8(downloads_ / "0.bin"), page_);
  messages = MessagesOf(empty);
  ASSERT_EQ(messages.size(), 1u);  // a 0-byte total sends no progress
  EXPECT_EQ(messages[0].value, NuvDownloader::kFinished);
}

TEST_F(NuvDownloaderTest, AvatarsAreFetchedOnceAndHandedOn) {
  server_.Handle("/me.png", HttpResponse{200, "PNG bytes"});
  const std::u16string url = from_utf8(server_.url("/me.png"));
  const std::u16string file = NuvDownloader::AvatarFileName(GetLoginServerDataPath(u"user"), url);
  const int id = nuv_.DownloadAvatar(url);
  ASSERT_NE(id, 0);
  PumpUntil([&] { return !avatars_.empty(); });
  EXPECT_EQ(avatars_, std::vector<std::u16string>{file});
  EXPECT_EQ(read_whole_file(to_utf8(file)), "PNG bytes");
  // Cached now: handed on at once, without the network.
  EXPECT_EQ(nuv_.DownloadAvatar(url), 0);
  EXPECT_EQ(avatars_.size(), 2u);
  EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(NuvDownloaderTest, AFailedAvatarLeavesNoFile) {
  const std::u16string url = from_utf8(server_.url("/none.png"));
  const std::u16string file = NuvDownloader::AvatarFileName(GetLoginServerDataPath(u"user"), url);
  ASSERT_NE(nuv_.DownloadAvatar(url), 0);
  PumpUntil([&] { return downloader_.TaskCount() == 0; });
  EXPECT_TRUE(avatars_.empty());
  EXPECT_FALSE(vq::platform::is_regular_file(to_utf8(file)));
}

}  // namespace
