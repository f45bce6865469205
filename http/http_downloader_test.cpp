#include "http/http_downloader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "http/http_test_support.h"
#include "platform/compiler/container_warnings.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/net/testing/test_http_server.h"
#include "platform/text/utf.h"
#include "platform/window/message_loop.h"

namespace {

using vq::http_testing::PumpUntil;
using vq::net::testing::HttpResponse;
using vq::net::testing::TestHttpServer;
using vq::platform::ManualResetEvent;
using vq::platform::read_whole_file;
using vq::text::from_utf8;
using Downloader = HttpMsgCallbackSink<CECHttpDownloader>;
using Mode = HttpResponse::Mode;
using namespace std::chrono_literals;

struct Completion {
  bool file;
  int success;
  long code;  // -1 without a response
  std::string data;
  bool data_null;
  int user_value;
  bool done_event_set;
};

struct Progress {
  uint64_t total;
  uint64_t done;
  uint32_t delta;
};

class Recorder {
 public:
  int OnProgress(int id, CHttpRequest*, CHttpResponse*, const char16_t*, int, uint64_t total, uint64_t done,
                 uint32_t delta) {
    progress[id].push_back({total, done, delta});
    return 0;
  }
  int OnFile(int id, int success, CHttpRequest*, CHttpResponse* response, const char16_t*, int value) {
    completions[id] = {true, success, response ? response->GetResponseCode() : -1, "", true, value, EventSet(id)};
    return 0;
  }
  int OnData(int id, int success, CHttpRequest*, CHttpResponse* response, const char* data, uint32_t size, int value) {
    completions[id] = {false,
                       success,
                       response ? response->GetResponseCode() : -1,
                       data ? std::string(data, size) : "",
                       data == nullptr,
                       value,
                       EventSet(id)};
    if (on_data)
      on_data(id);
    return 0;
  }
  bool EventSet(int id) { return events.count(id) && events[id]->is_set(); }

  std::map<int, Completion> completions;
  std::map<int, std::vector<Progress>> progress;
  std::map<int, std::shared_ptr<ManualResetEvent>> events;
  std::function<void(int)> on_data;
  CECHttpDownloadEventPtr<Recorder> sink{this, &Recorder::OnProgress, &Recorder::OnFile, &Recorder::OnData};
};

std::shared_ptr<CHttpRequest> Request(const std::string& url, long timeout_ms = 10000) {
  auto request = std::make_shared<CHttpRequest>();
  request->Curl().SetUrl(from_utf8(url));
  request->Curl().SetTimeoutMs(timeout_ms);
  return request;
}

class HttpDownloaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vq::http_testing::LoadNetworkLibrary());
    ASSERT_TRUE(server_.ok()) << server_.error();
  }

  vq::http_testing::ScopedNetworkHome home_;
  vq::platform::ScopedTempFolder downloads_;
  TestHttpServer server_;
  Recorder recorder_;
};

// GCC 12 at -O3 takes a std::string's inline buffer for uninitialised memory.
VQ_CONTAINER_WARNINGS_OFF
TEST_F(HttpDownloaderTest, DownloadsReportTheirEndToTheSink) {
  server_.Handle("/data", HttpResponse{200, "some data"});
  server_.Handle("/empty", HttpResponse{200, ""});
  server_.Handle("/cut", HttpResponse{200, "0123456789", {}, Mode::Truncate, 3});
  struct Case {
    const char* name;
    const char* path;
    bool into_file;
    Completion expected;
    std::string file;  // the target afterwards ("earlier" was there before)
  };
  const Case cases[] = {
      {"memory", "/data", false, {false, 1, 200, "some data", false, 11, true}, "earlier"},
      {"memory, nothing received", "/empty", false, {false, 0, 200, "", true, 12, true}, "earlier"},
      {"memory, 404", "/missing", false, {false, 1, 404, "not found", false, 13, true}, "earlier"},
      {"memory, truncated", "/cut", false, {false, 0, -1, "", true, 14, true}, "earlier"},
      {"file", "/data", true, {true, 1, 200, "", true, 15, true}, "some data"},
      {"file, truncated", "/cut", true, {true, 0, -1, "", true, 16, true}, "earlier"},
  };
  Downloader downloader;
  int expected_id = 1;
  for (const Case& c : cases) {
    const std::string target = downloads_ / (std::string(c.name) + ".bin");
    std::ofstream(target) << "earlier";
    auto event = std::make_shared<ManualResetEvent>(true);
    recorder_.events[expected_id] = event;
    EXPECT_EQ(downloader.AddTask(Request(server_.url(c.path)), c.into_file ? from_utf8(target) : u"",
                                 recorder_.sink.get(), c.expected.user_value, event),
              expected_id);
    ++expected_id;
  }
  PumpUntil([&] { return recorder_.completions.size() == std::size(cases); });
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const Completion& got = recorder_.completions[static_cast<int>(i) + 1];
    EXPECT_EQ(got.file, c.expected.file);
    EXPECT_EQ(got.success, c.expected.success);
    EXPECT_EQ(got.code, c.expected.code);
    EXPECT_EQ(got.data, c.expected.data);
    EXPECT_EQ(got.data_null, c.expected.data_null);
    EXPECT_EQ(got.user_value, c.expected.user_value);
    EXPECT_TRUE(got.done_event_set);  // set before the sink heard of it
    EXPECT_EQ(read_whole_file(downloads_ / (std::string(c.name) + ".bin")), c.file);
  }
  EXPECT_EQ(downloader.AddTask(nullptr, u"", recorder_.sink.get(), 0), 0);
}
VQ_CONTAINER_WARNINGS_ON

TEST_F(HttpDownloaderTest, AFiveMegabyteDownloadReportsThrottledProgress) {
  const std::string body(5 << 20, 'v');
  server_.Handle("/big", HttpResponse{200, body});
  vq::http_testing::ScopedSteppingClock clock(std::chrono::milliseconds(60));
  Downloader downloader;
  const std::string target = downloads_ / "big.bin";
  const int id = downloader.AddTask(Request(server_.url("/big")), from_utf8(target), recorder_.sink.get(), 0);
  ASSERT_EQ(id, 1);
  PumpUntil([&] { return recorder_.completions.count(id) != 0; });
  EXPECT_EQ(recorder_.completions[id].success, 1);
  EXPECT_EQ(read_whole_file(target).size(), body.size());
  const std::vector<Progress>& reports = recorder_.progress[id];
  ASSERT_GT(reports.size(), 1u);
  uint64_t sum = 0;
  for (const Progress& p : reports) {
    sum += p.delta;
    EXPECT_EQ(sum, p.done);  // the deltas add up to the bytes done so far
    EXPECT_EQ(p.total, p.done == 0 ? p.total : body.size());
  }
}

TEST_F(HttpDownloaderTest, ASinkMayQueueMoreDownloads) {
  server_.Handle("/data", HttpResponse{200, "chained"});
  Downloader downloader;
  recorder_.on_data = [&](int id) {
    if (id == 1) {
      EXPECT_EQ(downloader.AddTask(Request(server_.url("/data")), u"", recorder_.sink.get(), 2), 2);
    }
  };
  ASSERT_EQ(downloader.AddTask(Request(server_.url("/data")), u"", recorder_.sink.get(), 1), 1);
  PumpUntil([&] { return recorder_.completions.size() == 2; });
  EXPECT_EQ(recorder_.completions[2].data, "chained");
}

TEST_F(HttpDownloaderTest, NothingReachesTheSinkAfterShutdown) {
  server_.Handle("/stall", HttpResponse{200, "0123456789", {}, Mode::Stall, 1});
  auto downloader = std::make_unique<Downloader>(CompletionPool::Waits{36s, 20ms});
  auto event = std::make_shared<ManualResetEvent>();
  ASSERT_EQ(downloader->AddTask(Request(server_.url("/stall"), 200), u"", recorder_.sink.get(), 0, event), 1);
  ASSERT_TRUE(server_.WaitForStalls(1, 10s));
  downloader.reset();
  ASSERT_TRUE(event->wait_for(10s));  // the transfer timed out on its own
  vq::win::MessageLoop().run_until_idle();
  EXPECT_TRUE(recorder_.completions.empty());
}

TEST(CECHttpDownloadEvent, ADetachedSinkAnswersMinusOne) {
  Recorder recorder;
  CECHttpDownloadEvent<Recorder>* event = recorder.sink.get();
  event->AddRef();
  EXPECT_EQ(event->OnDownloadDataComplete(1, 1, nullptr, nullptr, "x", 1, 0), 0);
  {
    CECHttpDownloadEventPtr<Recorder> other(&recorder, nullptr, &Recorder::OnFile, nullptr);
    EXPECT_EQ(other.get()->OnDownloadProgress(1, nullptr, nullptr, u"", 0, 1, 1, 1), -1);  // no function
  }
  event->Detach();
  EXPECT_EQ(event->OnDownloadDataComplete(2, 1, nullptr, nullptr, "x", 1, 0), -1);
  EXPECT_EQ(recorder.completions.count(2), 0u);
  event->Release();
}

}  // namespace
