#include "loginservice/pagewnd/service_page_services.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/writer.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "envelope/api_keys.h"
#include "http/http_test_support.h"
#include "loginservice/helpers/folder_pick.h"
#include "loginservice/pagewnd/web_view_window_test_support.h"
#include "loginservice/server/user_server_test_support.h"
#include "platform/folders/folders.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/net/testing/test_http_server.h"
#include "platform/text/utf.h"
#include "platform/window/window.h"

namespace nuv_page {
namespace {

using vq::http_testing::PumpUntil;
using vq::net::testing::HttpResponse;
using vq::net::testing::TestHttpServer;
using vq::text::from_utf8;
using vq::text::to_utf8;
namespace fs = std::filesystem;

Json::Value Parse(const std::string& text) {
  Json::Value value;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << text;
  return value;
}

std::string Text(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}

class FixedPicker final : public vq::platform::FolderPicker {
 public:
  explicit FixedPicker(std::string folder) : folder_(std::move(folder)) {}
  vq::platform::FolderPickResult pick(const vq::platform::FolderPickRequest& request) override {
    start_folder = request.start_folder;
    return {vq::platform::FolderPickStatus::chosen, folder_};
  }
  std::string start_folder;

 private:
  std::string folder_;
};

class RecordingOpeners final : public PageWindowOpeners {
 public:
  void ShowLoginWnd(const WndRequest& request) override { Note("login " + to_utf8(request.appName)); }
  void ShowAccountWnd(const WndRequest&) override { Note("account"); }
  bool CreateCustomWnd(const CustomWndRequest&) override { return false; }
  void CloseAllLoginWnds() override { Note("close logins"); }
  void NotifyCustomEvent(const std::u16string& event, const std::u16string&) override {
    Note("notify " + to_utf8(event));
  }
  bool OpenBrowser(const std::u16string&, const std::u16string&, const Json::Value&, const std::u16string&, int64_t,
                   int) override {
    return false;
  }
  bool HandleBrowserCallback(uintptr_t, std::string_view, int64_t, std::u16string*) override { return false; }
  void Note(std::string what) { calls.push_back(std::move(what)); }
  std::vector<std::string> calls;
};

// A page window of the service on the headless desktop with a recording
// page view: the real bridge, the real services, the user server, the
// downloader and the HTTP worker, against a local web server.
class PageWindowsServices : public ::testing::Test {
 protected:
  // One desktop for the whole program: the pipe and the workers register
  // their window classes once per process.
  static void SetUpTestSuite() { session_ = new testing::ServiceSkinSession(); }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(vq::http_testing::LoadNetworkLibrary());
    ASSERT_TRUE(web_.ok()) << web_.error();
    ::chmod(runtime_.path().c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    NuvUserServer::Collaborators c;
    c.make_common_page = [this](NuvUserServer&) {
      return std::make_unique<login_testing::RecordingCommonPage>(&page_calls_);
    };
    c.make_window_managers = [this](NuvUserServer&) {
      return std::make_unique<login_testing::RecordingWindowManagers>(&page_calls_);
    };
    c.download_avatar = [](const std::u16string&) {};
    c.account_site = [] { return std::u16string(u"https://account.test/"); };
    server_ = std::make_unique<NuvUserServer>(std::move(c));
    ASSERT_EQ(server_->StartServing(u"Probe"), NuvUserServer::StartResult::serving);
    ASSERT_EQ(http_.Init(), YY::Base::S_OK);
    nuv_.SetTickSourceForTesting([this] { return ticks_ += 600; });

    ServicePageServices::Parts parts;
    parts.server = server_.get();
    parts.openers = &openers_;
    parts.downloader = &nuv_;
    parts.http = &http_;
    parts.page_host = [this] { return from_utf8(web_.url("/")); };
    parts.account_site = [] { return std::u16string(u"https://account.test/"); };
    parts.keys = [] { return BuiltInAccountApiKeys(); };
    services_ = std::make_unique<ServicePageServices>(std::move(parts));

    auto picker = std::make_unique<FixedPicker>(downloads_.path());
    picker_ = picker.get();
    SetFolderPicker(std::move(picker));

    WebWndParams params;
    params.width = 400;
    params.height = 300;
    params.appName = u"Probe";
    params.funcName = u"NuvLoginWnd";
    params.language = u"en";
    window_ = std::make_unique<WebViewWindow>(params, ServiceWindowEnv(*server_, services_.get(), &factory_));
    window_->SetPageUrl(from_utf8(web_.url("/login.html")));
    ASSERT_TRUE(window_->CreateFromLayout(false));
    session_->desktop().pump_until_idle();
  }
  void TearDown() override {
    SetFolderPicker(nullptr);
    if (window_ && window_->GetHwnd())
      vq::win::destroy_window(window_->GetHwnd());
    session_->desktop().pump_until_idle();
    window_.reset();
    http_.Uninit();
    server_->FinishServing();
  }

  // The page calls `key` with `args`, answered to `callback`.
  void Call(const std::string& key, Json::Value args, const char* callback = "cb") {
    args["callbackName"] = callback;
    Json::Value call(Json::arrayValue);
    call.append(0);
    call.append(Text(args));
    ViewEvent event;
    event.name = u"IPC_ViewHost_AppCmdInvoke";
    event.texts[0] = u"Probe";
    event.texts[1] = from_utf8(key);
    event.texts[2] = from_utf8(Text(call));
    ASSERT_TRUE(window_->OnViewEvent(event));
  }
  // The objects the page function `name` was called with, in order.
  std::vector<Json::Value> AnswersTo(const std::string& name) {
    std::vector<Json::Value> out;
    const std::string head = "ExecScriptEx " + name + "(";
    for (const std::string& call : factory_.log.calls) {
      if (call.rfind(head, 0) == 0 && call.size() > head.size() + 3)
        out.push_back(Parse(call.substr(head.size(), call.size() - head.size() - 3)));
    }
    return out;
  }
  // The answer to "cb" once `count` answers have come.
  Json::Value AnswerNumber(size_t count) {
    PumpUntil([&] { return AnswersTo("cb").size() >= count; });
    const std::vector<Json::Value> answers = AnswersTo("cb");
    return answers.size() >= count ? answers[count - 1] : Json::Value();
  }

  static testing::ServiceSkinSession* session_;
  uint32_t ticks_ = 1000;  // the progress throttle's: past its interval at every reading
  vq::http_testing::ScopedNetworkHome home_;
  vq::platform::ScopedTempFolder runtime_;
  vq::platform::ScopedTempFolder downloads_;
  TestHttpServer web_;
  std::vector<std::string> page_calls_;
  std::unique_ptr<NuvUserServer> server_;
  NuvDownloader::Downloader downloader_;
  NuvDownloader nuv_{downloader_};
  httpworker::worker http_;
  RecordingOpeners openers_;
  std::unique_ptr<ServicePageServices> services_;
  FixedPicker* picker_ = nullptr;
  testing::FakeFactory factory_;
  std::unique_ptr<WebViewWindow> window_;
};

testing::ServiceSkinSession* PageWindowsServices::session_ = nullptr;

TEST_F(PageWindowsServices, DownloadsLandUnderTheirBaseNameInThePickedFolder) {
  // The transfer's own throttle sees time pass at every reading.
  vq::http_testing::ScopedSteppingClock clock(std::chrono::milliseconds(60));
  const std::string mebibyte(1u << 20, 'v');
  web_.Handle("/file.bin", HttpResponse{200, mebibyte});
  std::ofstream(downloads_ / "taken.txt") << "kept";
  Call("registerDownloadNotify", Json::Value(Json::objectValue), "notice");
  struct Case {
    const char* name;
    const char* path;
    const char* file_name;
    int end;             // the last progress value
    const char* landed;  // the file made; "" none
  };
  const Case cases[] = {
      {"a path climbing out", "/file.bin", "../evil.txt", 400, "evil.txt"},
      {"a name already there", "/file.bin", "taken.txt", 400, "taken (1).txt"},
      {"a missing file", "/missing", "lost.txt", 200, ""},
  };
  size_t answers = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json::Value args;
    args["url"] = web_.url(c.path);
    args["fileName"] = c.file_name;
    Call("downloadFile", args);
    const Json::Value started = AnswerNumber(++answers);
    ASSERT_EQ(started["code"], 0) << Text(started);
    const int task = started["taskID"].asInt();
    ASSERT_NE(task, 0);
    std::vector<int> progress;
    PumpUntil([&] {
      progress.clear();
      for (const Json::Value& notice : AnswersTo("notice")) {
        if (notice["taskID"] == task)
          progress.push_back(notice["percent"].asInt());
      }
      return !progress.empty() && (progress.back() == 200 || progress.back() == 400);
    });
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), c.end);
    for (size_t i = 1; i + 1 < progress.size(); ++i)
      EXPECT_LE(progress[i - 1], progress[i]) << "progress only rises";
    if (c.end == 400) {
      ASSERT_GE(progress.size(), 2u);
      EXPECT_EQ(progress[progress.size() - 2], 100);
      EXPECT_EQ(vq::platform::read_whole_file(downloads_ / c.landed), mebibyte);
    }
  }
  EXPECT_FALSE(fs::exists(downloads_.path() + "/lost.txt"));
  EXPECT_FALSE(fs::exists(fs::path(downloads_.path()).parent_path() / "evil.txt"));
  EXPECT_EQ(vq::platform::read_whole_file(downloads_ / "taken.txt"), "kept");
  EXPECT_EQ(picker_->start_folder, vq::platform::documents_folder()) << "the chooser starts in Documents";
}

TEST_F(PageWindowsServices, HttpAnswersReachThePageAsJsonOrAnEmptyObject) {
  web_.Handle("/json", HttpResponse{200, R"({"ok":true,"n":3})"});
  web_.Handle("/text", HttpResponse{200, "plain words"});
  web_.Handle("/huge", HttpResponse{200, R"({"pad":")" + std::string((16u << 20) + 16, 'x') + R"("})"});
  web_.Handle("/echo", [](const vq::net::testing::HttpRequest& request) {
    return HttpResponse{200, R"({"method":")" + request.head.substr(0, request.head.find(' ')) + R"(","body":")" +
                                 request.body + R"("})"};
  });
  struct Case {
    const char* name;
    std::string url;
    const char* post;
    const char* answer;
  };
  const Case cases[] = {
      {"a JSON body", web_.url("/json"), "", R"({"ok":true,"n":3})"},
      {"a POST body is sent", web_.url("/echo"), "a=1", R"({"method":"POST","body":"a=1"})"},
      {"an empty body stays a GET", web_.url("/echo"), "", R"({"method":"GET","body":""})"},
      {"a body that is no JSON", web_.url("/text"), "", "{}"},
      {"a body over the cap", web_.url("/huge"), "", "{}"},
      {"a local file", "file:///etc/passwd", "", "{}"},
  };
  size_t answers = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json::Value args;
    args["url"] = c.url;
    args["post_data"] = c.post;
    Call("getHttpRequest", args);
    EXPECT_EQ(AnswerNumber(++answers), Parse(c.answer));
  }
}

TEST_F(PageWindowsServices, SealedRequestsAndUnsignedRepliesThroughTheEnvelope) {
  Json::Value request;
  request["method"] = "GET";
  request["params"]["page"] = 1;
  Call("encryptData", request);
  const Json::Value sealed = AnswerNumber(1);
  EXPECT_FALSE(sealed.isMember("code"));
  EXPECT_FALSE(sealed["q"].asString().empty());
  EXPECT_FALSE(sealed["skey"].asString().empty());
  EXPECT_EQ(sealed["sign"].asString().size(), 32u);

  Json::Value reply;
  reply["params"] = Parse(R"({"errno":0,"type":0,"data":"{\"uid\":1}"})");
  Call("decryptData", reply);
  EXPECT_EQ(AnswerNumber(2), Parse(R"({"code":2})")) << "a reply without signature is refused";
}

TEST_F(PageWindowsServices, TheUserServerServesThePagesAccountKeys) {
  login_testing::PipePeer peer(server_->path(), [&] { return server_->ConnectedClients().size() == 1; });
  ASSERT_TRUE(peer.ok());
  peer.Send(1, 0, Parse(R"({"appName":"Probe","appChannel":"web","appVersion":"8.1.0","lang":"ru"})"));
  PumpUntil([&] { return server_->GetAppChannel(u"Probe") == u"web"; });

  Call("registerLoginNotify", Json::Value(Json::objectValue), "notice");
  Call("getLoginStatus", Json::Value(Json::objectValue));
  EXPECT_EQ(AnswerNumber(1)["status"], 0);
  Call("loginSuccess", Parse(R"({"logged_in":true,"user":{"uid":"42","display_name":"Tester"}})"));
  EXPECT_EQ(AnswerNumber(2), Parse(R"({"code":0})"));
  EXPECT_EQ(openers_.calls, std::vector<std::string>{"close logins"});
  PumpUntil([&] { return !AnswersTo("notice").empty(); });
  EXPECT_EQ(AnswersTo("notice").front(), Parse(R"({"code":0})")) << "the login notice reached the page window";
  EXPECT_NE(std::find(page_calls_.begin(), page_calls_.end(), "GetCookie https://account.test/"), page_calls_.end());

  Call("getLoginStatus", Json::Value(Json::objectValue));
  EXPECT_EQ(AnswerNumber(3)["status"], 1);
  Call("getSystemInfo", Json::Value(Json::objectValue));
  const Json::Value info = AnswerNumber(4)["data"];
  EXPECT_EQ(info["xid"], "42");
  EXPECT_EQ(info["arch"], "x64");
  EXPECT_EQ(info["os_bit"], "64");
  for (const char* member : {"m2", "mid", "sysver", "os_ver", "version", "computerName"}) {
    SCOPED_TRACE(member);
    EXPECT_TRUE(info[member].isString());
  }
  EXPECT_EQ(info["tid"].asString().size(), 32u);
  Call("getSystemInfo", Json::Value(Json::objectValue));
  EXPECT_EQ(AnswerNumber(5)["data"]["tid"], info["tid"]) << "one id per process";

  Call("fireEvent", Parse(R"({"event":100,"appName":["Probe"],"data":{"seen":"Tester"}})"));
  EXPECT_EQ(AnswerNumber(6), Parse(R"({"code":0})"));
  PumpUntil([&] {
    for (const Json::Value& frame : peer.Frames()) {
      if (frame["msgInfoType"] == 100 && frame["params"]["seen"] == "Tester")
        return true;
    }
    return false;
  });

  Call("getAppInfo", Json::Value(Json::objectValue));
  EXPECT_EQ(AnswerNumber(7), Parse(R"({"code":0,"appChannel":"web","appVersion":"8.1.0"})"));
  Call("openLoginWnd", Parse(R"({"force":true})"));
  EXPECT_EQ(openers_.calls.back(), "login Probe");
}

}  // namespace
}  // namespace nuv_page
