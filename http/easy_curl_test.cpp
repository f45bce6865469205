#include "http/easy_curl.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "http/http_test_support.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/net/testing/test_http_server.h"
#include "platform/text/utf.h"

namespace {

using vq::http_testing::LoadNetworkLibrary;
using vq::http_testing::ScopedNetworkHome;
using vq::net::testing::HttpResponse;
using vq::net::testing::RefusingPort;
using vq::net::testing::TestHttpServer;
using vq::platform::read_whole_file;
using vq::text::from_utf8;
using Mode = HttpResponse::Mode;

// Names in `folder` other than `except`: what a transfer left lying about.
std::vector<std::string> LeftOver(const std::string& folder, const std::string& except) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename() != except)
      names.push_back(entry.path().filename());
  }
  return names;
}

class EasyCurlTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadNetworkLibrary()); }

  ScopedNetworkHome home_;
  vq::platform::ScopedTempFolder downloads_;
};

TEST_F(EasyCurlTest, TransfersEndAsTheServerAnswers) {
  struct Case {
    const char* name;
    HttpResponse response;
    long timeout_ms;
    int result;
    long code;
    std::string received;  // what the memory body holds afterwards
  };
  const Case cases[] = {
      {"200", {200, "hello world"}, 10000, CURLE_OK, 200, "hello world"},
      {"404", {404, "missing"}, 10000, CURLE_OK, 404, "missing"},
      {"204 without a body", {204, ""}, 10000, CURLE_OK, 204, ""},
      {"500", {500, "oops"}, 10000, CURLE_OK, 500, "oops"},
      {"truncated body", {200, "0123456789", {}, Mode::Truncate, 4}, 10000, CURLE_PARTIAL_FILE, 200, "0123"},
      {"stalled server", {200, "0123456789", {}, Mode::Stall, 2}, 500, CURLE_OPERATION_TIMEDOUT, 200, "01"},
      {"no answer", {200, "", {}, Mode::Drop}, 10000, CURLE_GOT_NOTHING, 0, ""},
  };
  for (bool tls : {false, true}) {
    TestHttpServer server({.tls = tls});
    ASSERT_TRUE(server.ok()) << server.error();
    for (const Case& c : cases) {
      for (bool into_file : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (tls ? ", https" : ", http") + (into_file ? ", file" : ", memory"));
        server.Handle("/x", c.response);
        // A file already under the target's name stays unless a transfer
        // completes.
        const std::string target = downloads_ / "target.bin";
        std::ofstream(target) << "earlier";
        CEasyCurl curl(ProcessZelNetTable());
        ASSERT_TRUE(curl.IsValid());
        curl.SetUrl(from_utf8(server.url("/x")));
        curl.SetTimeoutMs(c.timeout_ms);
        EXPECT_EQ(curl.Request(into_file ? from_utf8(target) : u"", true), c.result);
        EXPECT_EQ(curl.GetResponseCode(), c.code);
        EXPECT_EQ(curl.LastResult(), c.result);
        if (into_file) {
          EXPECT_EQ(read_whole_file(target), c.result == CURLE_OK ? c.response.body : "earlier");
          EXPECT_EQ(LeftOver(downloads_.path(), "target.bin"), std::vector<std::string>{});
        } else {
          const std::vector<uint8_t>& body = curl.TakeBody();
          EXPECT_EQ(std::string(body.begin(), body.end()), c.received);
        }
      }
    }
  }
}

TEST_F(EasyCurlTest, PerformsOnceAndSendsHeadersAsGiven) {
  TestHttpServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  server.Handle("/x", HttpResponse{200, "body"});
  CEasyCurl curl(ProcessZelNetTable());
  EXPECT_TRUE(curl.AddHeader("User-Agent", "Probe/1.0 (test)"));
  EXPECT_TRUE(curl.AddHeaderLine("Content-Type: application/x-www-form-urlencoded"));
  curl.SetUrl(from_utf8(server.url("/x")));
  EXPECT_EQ(curl.Request(u"", true), CURLE_OK);
  EXPECT_EQ(curl.Request(u"", true), CURLE_OK);  // the second sends nothing
  std::vector<vq::net::testing::HttpRequest> requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].head.find("\r\nUser-Agent:Probe/1.0 (test)\r\n"), std::string::npos) << requests[0].head;
  EXPECT_NE(requests[0].head.find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
}

TEST_F(EasyCurlTest, BodiesComeFromMemoryOrTheFile) {
  TestHttpServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  server.Handle("/full", HttpResponse{200, "file body"});
  server.Handle("/empty", HttpResponse{200, ""});
  struct Case {
    const char* name;
    const char* path;
    bool into_file;
    std::string expected;  // empty: a null body, size untouched
  };
  const Case cases[] = {
      {"memory", "/full", false, "file body"},
      {"empty memory", "/empty", false, ""},
      {"file", "/full", true, "file body"},
      {"empty file", "/empty", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEasyCurl curl(ProcessZelNetTable());
    curl.SetUrl(from_utf8(server.url(c.path)));
    const std::string target = downloads_ / (std::string(c.name) + ".bin");
    ASSERT_EQ(curl.Request(c.into_file ? from_utf8(target) : u"", false), CURLE_OK);
    uint64_t size = 77;
    const uint8_t* body = curl.GetBody(&size);
    if (c.expected.empty()) {
      EXPECT_EQ(body, nullptr);
      EXPECT_EQ(size, 77u);
    } else {
      ASSERT_NE(body, nullptr);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(body), size), c.expected);
    }
  }
}

TEST_F(EasyCurlTest, ATargetThatCannotBeCreatedSendsNothing) {
  TestHttpServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  CEasyCurl curl(ProcessZelNetTable());
  curl.SetUrl(from_utf8(server.url("/x")));
  EXPECT_EQ(curl.Request(from_utf8(downloads_ / "no-such-folder/file.bin"), true), -1);
  EXPECT_EQ(curl.LastSystemError(), ENOENT);
  EXPECT_TRUE(server.requests().empty());
}

// A transfer into a file that ends without completing leaves nothing beside
// its target: stopped by Abort (while bytes still come, or while the server
// sends nothing), or under way when the process exits.
TEST_F(EasyCurlTest, AnAbortedTransferAndOneTheExitCutLeaveNoPartialFile) {
  TestHttpServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  server.Handle("/stall", HttpResponse{200, std::string(4096, 'x'), {}, Mode::Stall, 1024});
  const std::string target = downloads_ / "package.bin";
  // A transfer of /stall under way: its partial file holds what the server
  // sent before it stalled.
  const auto start = [&](CEasyCurl& curl, std::thread* transfer, int* result) {
    curl.SetUrl(from_utf8(server.url("/stall")));
    *transfer = std::thread([&curl, &target, result] { *result = curl.Request(from_utf8(target), true); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      const std::vector<std::string> left = LeftOver(downloads_.path(), "");
      std::error_code error;
      if (left.size() == 1 && std::filesystem::file_size(downloads_ / left[0], error) == 1024)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };

  CEasyCurl aborted(ProcessZelNetTable());
  std::thread transfer;
  int result = -2;
  const bool aborted_under_way = start(aborted, &transfer, &result);
  aborted.Abort();
  transfer.join();
  ASSERT_TRUE(aborted_under_way);
  EXPECT_EQ(result, CURLE_ABORTED_BY_CALLBACK);
  EXPECT_EQ(LeftOver(downloads_.path(), ""), std::vector<std::string>{});

#if !defined(__SANITIZE_THREAD__)  // it cannot start threads in a child forked from a threaded process
  // Forked: the child's transfer is in the middle when it exits. It leaves
  // by quick_exit, which removes partial files as exit does, so that the
  // handlers it shares with this process (the removal of its temporary
  // folders) do not run in it.
  const std::string marker = "under way";
  EXPECT_EXIT(
      {
        CEasyCurl cut(ProcessZelNetTable());
        std::thread running;
        int ignored = 0;
        if (start(cut, &running, &ignored))
          std::ofstream(downloads_ / marker) << "1";
        running.detach();
        std::quick_exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(std::filesystem::exists(downloads_ / marker));
  EXPECT_EQ(LeftOver(downloads_.path(), marker), std::vector<std::string>{});
#endif
}

// A table whose perform fails with a chosen result and counts its calls,
// and whose setopt accepts or refuses the two ways to a direct connection.
struct FakeNet {
  static inline int performs = 0;
  static inline CURLcode result = CURLE_OK;
  static inline bool direct_accepted = false;
  static inline bool no_proxy_type_accepted = false;

  static CURL* init() { return reinterpret_cast<CURL*>(&performs); }
  static void cleanup(CURL*) {}
  static CURLcode perform(CURL*) {
    ++performs;
    return result;
  }
  static CURLcode setopt(CURL*, CURLoption option, ...) {
    va_list args;
    va_start(args, option);
    const long value = option < CURLOPTTYPE_OBJECTPOINT ? va_arg(args, long) : 0;
    va_end(args);
    if (option == kZelNetOptDirectConnect)
      return direct_accepted && value == 1 ? CURLE_OK : CURLE_UNKNOWN_OPTION;
    if (option == CURLOPT_PROXYTYPE)
      return no_proxy_type_accepted && value == kZelNetNoProxyType ? CURLE_OK : CURLE_BAD_FUNCTION_ARGUMENT;
    return CURLE_OK;
  }
};

TEST_F(EasyCurlTest, ConnectionFailuresAreTriedOnceMoreDirectly) {
  struct Case {
    const char* name;
    CURLcode result;
    bool direct_accepted;
    bool no_proxy_type_accepted;
    int performs;
  };
  const Case cases[] = {
      {"7, direct option accepted", CURLE_COULDNT_CONNECT, true, false, 2},
      {"5, direct option accepted", CURLE_COULDNT_RESOLVE_PROXY, true, false, 2},
      {"7, only the proxy type accepted", CURLE_COULDNT_CONNECT, false, true, 2},
      {"7, neither accepted", CURLE_COULDNT_CONNECT, false, false, 1},
      {"a time-out is not retried", CURLE_OPERATION_TIMEDOUT, true, true, 1},
  };
  void* slots[kZelExportSlots] = {};
  slots[zel_net_slot(kZelNetEasyInit)] = reinterpret_cast<void*>(&FakeNet::init);
  slots[zel_net_slot(kZelNetEasyCleanup)] = reinterpret_cast<void*>(&FakeNet::cleanup);
  slots[zel_net_slot(kZelNetEasyPerform)] = reinterpret_cast<void*>(&FakeNet::perform);
  slots[zel_net_slot(kZelNetEasySetopt)] = reinterpret_cast<void*>(&FakeNet::setopt);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeNet::performs = 0;
    FakeNet::result = c.result;
    FakeNet::direct_accepted = c.direct_accepted;
    FakeNet::no_proxy_type_accepted = c.no_proxy_type_accepted;
    CEasyCurl curl{ZelNetTable(slots)};
    EXPECT_EQ(curl.Request(u"", true), c.result);
    EXPECT_EQ(FakeNet::performs, c.performs);
  }
}

TEST_F(EasyCurlTest, ARefusedProxyGivesWayToADirectConnection) {
  TestHttpServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  server.Handle("/x", HttpResponse{200, "through"});
  RefusingPort proxy;
  setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(proxy.port())).c_str(), 1);
  CEasyCurl curl(ProcessZelNetTable());
  curl.SetUrl(from_utf8(server.url("/x")));
  const int result = curl.Request(u"", true);
  unsetenv("http_proxy");
  EXPECT_EQ(result, CURLE_OK);
  EXPECT_EQ(curl.GetResponseCode(), 200);
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(EasyCurlTest, WithoutTheLibraryEverythingAnswersTwo) {
  CEasyCurl curl{ZelNetTable()};
  EXPECT_FALSE(curl.IsValid());
  EXPECT_EQ(curl.SetUrl(u"http://127.0.0.1/"), CURLE_FAILED_INIT);
  EXPECT_FALSE(curl.AddHeader("A", "b"));
  EXPECT_EQ(curl.Request(u"", true), CURLE_FAILED_INIT);
  EXPECT_EQ(curl.GetResponseCode(), -1);
  EasyCurl::CHttpRequest request{ZelNetTable()};
  std::shared_ptr<EasyCurl::CHttpResponse> response;
  EXPECT_EQ(request.Perform(&response, u"", true), YY::Base::E_FAIL);
  EXPECT_EQ(response, nullptr);
}

TEST_F(EasyCurlTest, ProgressReportsAreAtLeastTheIntervalApart) {
  TestHttpServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  server.Handle("/big", HttpResponse{200, std::string(1 << 20, 'x')});
  vq::http_testing::ScopedSteppingClock clock(std::chrono::milliseconds(60));
  struct Seen {
    const vq::http_testing::SteppingClock* clock;
    std::vector<int64_t> ticks_ms;
    std::vector<uint64_t> done;
  } seen{&clock.clock(), {}, {}};
  CEasyCurl curl(ProcessZelNetTable());
  curl.SetUrl(from_utf8(server.url("/big")));
  curl.SetProgressCallback(
      0,
      [](CEasyCurl* transfer, void* data) {
        auto* s = static_cast<Seen*>(data);
        s->ticks_ms.push_back(s->clock->peek().count() / 1'000'000);
        s->done.push_back(transfer->DoneBytes());
      },
      &seen);
  curl.SetProgressCallback(3, nullptr, nullptr);  // ignored
  ASSERT_EQ(curl.Request(u"", true), CURLE_OK);
  ASSERT_GT(seen.ticks_ms.size(), 1u);
  for (size_t i = 1; i < seen.ticks_ms.size(); ++i) {
    EXPECT_GT(seen.ticks_ms[i] - seen.ticks_ms[i - 1], static_cast<int64_t>(CEasyCurl::kProgressIntervalMs));
    EXPECT_GE(seen.done[i], seen.done[i - 1]);
  }
  EXPECT_EQ(curl.TotalBytes(), 1u << 20);
}

TEST(GrowableBuffer, GrowsAsDesignedAndStopsAtItsLimit) {
  GrowableBuffer buffer(100);
  ASSERT_TRUE(buffer.Append("0123456789", 10));
  EXPECT_EQ(buffer.bytes().capacity(), 10u);  // the first allocation is what is needed
  ASSERT_TRUE(buffer.Append("ab", 2));
  EXPECT_EQ(buffer.bytes().capacity(), 15u);  // then 1.5 times the capacity
  EXPECT_FALSE(buffer.Append(std::string(89, 'z').data(), 89));
  EXPECT_EQ(buffer.bytes().size(), 12u);  // a refused append adds nothing
  EXPECT_TRUE(buffer.Append(std::string(88, 'z').data(), 88));
}

}  // namespace
