#include "tools/account_e2e/account_e2e_test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "common/json_utils.h"
#include "common/log_capture_test_support.h"
#include "common/log_writer.h"
#include "envelope/api_keys.h"
#include "loginservice/helpers/service_settings.h"
#include "loginservice/helpers/shell_open.h"
#include "pagehost/qtengine/qt_engine_test_support.h"
#include "platform/folders/folders.h"
#include "platform/process/missing_tool_test_support.h"
#include "platform/settings/settings_store.h"
#include "platform/text/utf.h"

// Xlib last: its macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace account_e2e {

using vq::net::testing::HttpRequest;
using vq::net::testing::HttpResponse;
using vq::platform::testing::ChildProcess;

namespace {

// What can be read of the file. A process's files in /proc fail to read
// once it has ended, which a stream's buffer would throw for.
std::string ReadFile(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  return text;
}

HttpResponse FileResponse(const std::string& path, const std::string& type) {
  HttpResponse response;
  response.body = ReadFile(path);
  response.headers = {{"Content-Type", type}, {"Cache-Control", "no-store"}};
  if (response.body.empty())
    response.status = 404;
  return response;
}

HttpResponse JsonResponse(const std::string& body, std::vector<std::pair<std::string, std::string>> headers = {}) {
  HttpResponse response;
  response.body = body;
  headers.emplace_back("Content-Type", "application/json");
  headers.emplace_back("Cache-Control", "no-store");
  response.headers = std::move(headers);
  return response;
}

// X errors of a window that is gone are expected: nothing is printed.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

struct XDisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

}  // namespace

vq::win::x11::XvfbServer* AccountServiceEndToEnd::xvfb_ = nullptr;
std::string AccountServiceEndToEnd::why_;

void AccountServiceEndToEnd::SetUpTestSuite() { xvfb_ = vq::win::x11::XvfbServer::start({}, &why_).release(); }

void AccountServiceEndToEnd::TearDownTestSuite() {
  delete xvfb_;
  xvfb_ = nullptr;
}

void AccountServiceEndToEnd::SetUp() {
  if (!xvfb_)
    VQ_SKIP_MISSING_TOOL() << "no X server: " << why_;
  ASSERT_TRUE(web_.ok()) << web_.error();
  // Folders of this test's own: no service of an earlier test answers, and
  // nothing reaches the real home.
  ::chmod(home_.path().c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", home_.path().c_str(), 1);
  setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home_ / "cache").c_str(), 1);
  unsetenv("PKEXEC_UID");
  ServeSite();

  // Run as root, the opener runs as the session's user: "nobody" plays it.
  ::chmod(opened_.path().c_str(), 0777);
  const std::string opener = opened_ / "opener";
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << (opened_ / "url.part") << "'\nmv '"
                        << (opened_ / "url.part") << "' '" << (opened_ / "url") << "'\n";
  ::chmod(opener.c_str(), 0755);
  vq::platform::SettingsStore user = vq::platform::SettingsStore::current_user();
  const std::pair<const char16_t*, std::string> settings[] = {
      {kPageHostSetting, Url("/")}, {kAccountSiteSetting, Url("/")}, {kDesktopOpenerSetting, opener}};
  for (const auto& [name, value] : settings)
    ASSERT_EQ(user.set_string(kAccountApiKey, name, vq::text::from_utf8(value)), vq::platform::SettingsStatus::Ok);
}

void AccountServiceEndToEnd::TearDown() {
  if (probe_)
    probe_->Close();
  service_.reset();  // killed when it still runs
  for (const pid_t host : Hosts())
    ::kill(host, SIGKILL);
}

void AccountServiceEndToEnd::ServeSite() {
  const std::string pages = std::string(VQ_E2E_PAGES_DIR) + "/";
  constexpr const char* kHtml = "text/html; charset=utf-8";
  const std::pair<const char*, const char*> files[] = {
      {"login.html", kHtml}, {"account.html", kHtml}, {"bridge.js", "text/javascript; charset=utf-8"}};
  for (const auto& [file, type] : files)
    web_.Handle(std::string("/client/") + file, FileResponse(pages + file, type));
  web_.Handle("/client/common.html", [page = FileResponse(pages + "common.html", kHtml), delay = common_page_delay_,
                                      loads = std::make_shared<std::atomic<int>>(0)](const HttpRequest&) {
    if (loads->fetch_add(1) > 0)
      std::this_thread::sleep_for(delay->load());
    return page;
  });
  web_.Handle("/avatar.png", FileResponse(pages + "avatar.png", "image/png"));
  const std::string user = Json::writeString(Json::StreamWriterBuilder(), [&] {
    Json::Value account(Json::objectValue);
    account["logged_in"] = true;
    account["user"]["uid"] = "42";
    account["user"]["display_name"] = "Tester";
    account["user"]["avatar_url"] = Url("/avatar.png");
    return account;
  }());
  web_.Handle("/api/login", [session = session_, lasting = lasting_](const HttpRequest&) {
    *session = true;
    return JsonResponse("{}", {{"Set-Cookie", *lasting ? "sid=s-42; Path=/; Max-Age=86400" : "sid=s-42; Path=/"}});
  });
  web_.Handle("/api/user", [user, session = session_, by_cookie = by_cookie_](const HttpRequest& request) {
    const bool known = *session && (!*by_cookie || request.header("Cookie").find("sid=s-42") != std::string::npos);
    return JsonResponse(known ? user : R"({"logged_in":false})");
  });
  web_.Handle("/api/logout", [session = session_](const HttpRequest&) {
    *session = false;
    return JsonResponse("{}", {{"Set-Cookie", "sid=; Max-Age=0; Path=/"}});
  });
}

std::string AccountServiceEndToEnd::Program(const std::string& name) const {
  return vq::platform::program_folder() + "/" + name;
}

std::map<std::string, std::string> AccountServiceEndToEnd::ServiceEnvironment() const {
  std::map<std::string, std::string> environment{{"VQ_WINDOW_BACKEND", "x11"}, {"SUDO_UID", "65534"}};
  for (const auto& [name, value] : pagehost::testing::QtHostEnvironment(xvfb_->display()))
    environment[name] = value;
  return environment;
}

void AccountServiceEndToEnd::StartService() {
  service_ = std::make_unique<ChildProcess>(
      Program("NuvLoginServer"), std::vector<std::string>{"--user_server=Probe", "--lowrun"}, ServiceEnvironment());
  ASSERT_TRUE(service_->started());
  probe_ = std::make_unique<pipe_probe::ProbeClient>(kApp, 20s);
  ASSERT_TRUE(probe_->connected()) << probe_->error();
  ASSERT_TRUE(probe_->Register(kApp));
}

void AccountServiceEndToEnd::Command(int code, Json::Value params) {
  params["appName"] = vq::text::to_utf8(kApp);
  ASSERT_TRUE(probe_->Send(0, code, params)) << "command " << code;
}

int64_t AccountServiceEndToEnd::OpenWindow(int code, const std::string& trace_id, const std::string& url_append) {
  const int type = code == 3 ? 3 : 2;
  const auto give_up = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < give_up) {
    Json::Value request(Json::objectValue);
    request["traceID"] = trace_id;
    request["urlAppend"] = url_append;
    Command(code, request);
    const std::optional<Json::Value> answer = Await(
        "the answer to " + trace_id,
        [&](const Json::Value& frame) {
          return frame["pipeMsgType"] == 0 && frame["commandType"] == 4 && frame["params"]["traceID"] == trace_id;
        },
        20s, FramesSoFar());
    if (!answer)
      return 0;
    EXPECT_EQ((*answer)["params"]["type"], type);
    const int64_t window = (*answer)["params"]["hWnd"].asInt64();
    if (window != 0)
      return window;
    // The common page has not registered yet.
    EXPECT_EQ((*answer)["params"]["appendMsg"].asString(), "前端环境未就绪或者参数缺失");
    std::this_thread::sleep_for(300ms);
  }
  ADD_FAILURE() << "no window for " << trace_id;
  return 0;
}

void AccountServiceEndToEnd::SignIn() {
  const size_t from = FramesSoFar();
  ASSERT_NE(OpenWindow(0, "trace-signin", "&act=signin"), 0);
  const auto nick = [](const Json::Value& params) { return params["nickName"] == "Tester"; };
  ASSERT_TRUE(AwaitInformation(1, nick, from));
  ASSERT_TRUE(AwaitInformation(
      4, [](const Json::Value& params) { return params["cookies"].asString().find("\"sid\"") != std::string::npos; },
      from));
  ASSERT_TRUE(AwaitInformation(
      8, [](const Json::Value& params) { return !params["avatarPath"].asString().empty(); }, from));
}

std::optional<Json::Value> AccountServiceEndToEnd::Await(const std::string& what,
                                                         const std::function<bool(const Json::Value&)>& match,
                                                         std::chrono::milliseconds limit, size_t from) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  for (size_t next = from;;) {
    for (; next < frames_.size(); ++next) {
      if (match(frames_[next]))
        return frames_[next];
    }
    if (std::chrono::steady_clock::now() >= give_up || probe_->closed())
      break;
    if (pump)
      pump();
    if (const std::optional<std::string> payload = probe_->Next(50ms)) {
      Json::Value frame;
      EXPECT_TRUE(JsonParseBuffer(payload->data(), payload->size(), frame)) << *payload;
      frames_.push_back(frame);
    }
  }
  if (what.empty())
    return std::nullopt;
  std::string seen;
  for (size_t i = from; i < frames_.size(); ++i)
    seen += Json::writeString(Json::StreamWriterBuilder(), frames_[i]) + "\n";
  ADD_FAILURE() << "waited in vain for " << what << "; came:\n" << seen;
  return std::nullopt;
}

std::optional<Json::Value> AccountServiceEndToEnd::AwaitInformation(
    int code, const std::function<bool(const Json::Value&)>& params, size_t from) {
  return Await(
      "information " + std::to_string(code),
      [&](const Json::Value& frame) {
        return frame["pipeMsgType"] == 1 && frame["msgInfoType"] == code && params(frame["params"]);
      },
      60s, from);
}

void AccountServiceEndToEnd::Drain(std::chrono::milliseconds limit) {
  Await(
      {}, [](const Json::Value&) { return false; }, limit, FramesSoFar());
}

bool AccountServiceEndToEnd::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= give_up)
      return false;
    if (pump)
      pump();
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

bool AccountServiceEndToEnd::WindowExists(int64_t id) {
  const std::unique_ptr<Display, XDisplayCloser> display(XOpenDisplay(xvfb_->display().c_str()));
  if (!display)
    return false;
  const auto old_handler = XSetErrorHandler(IgnoreXError);
  XWindowAttributes attributes;
  const bool exists = XGetWindowAttributes(display.get(), static_cast<Window>(id), &attributes) != 0;
  XSetErrorHandler(old_handler);
  return exists;
}

vq::win::Image AccountServiceEndToEnd::WindowOnScreen(int64_t id) {
  vq::win::Image shown;
  const std::unique_ptr<Display, XDisplayCloser> display(XOpenDisplay(xvfb_->display().c_str()));
  if (!display)
    return shown;
  const auto old_handler = XSetErrorHandler(IgnoreXError);
  const Window root = DefaultRootWindow(display.get());
  XWindowAttributes attributes{};
  int x = 0;
  int y = 0;
  Window child = 0;
  if (XGetWindowAttributes(display.get(), static_cast<Window>(id), &attributes) != 0 &&
      attributes.map_state == IsViewable &&
      XTranslateCoordinates(display.get(), static_cast<Window>(id), root, 0, 0, &x, &y, &child) != 0) {
    // The screen, not the window: the page is another program's window inside it.
    if (XImage* image = XGetImage(display.get(), root, x, y, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap)) {
      shown.width = attributes.width;
      shown.height = attributes.height;
      shown.pixels.reserve(static_cast<size_t>(shown.width) * static_cast<size_t>(shown.height));
      for (int row = 0; row < shown.height; ++row) {
        for (int column = 0; column < shown.width; ++column)
          shown.pixels.push_back(0xff000000u | (XGetPixel(image, column, row) & 0xffffffu));
      }
      XDestroyImage(image);
    }
  }
  XSetErrorHandler(old_handler);
  return shown;
}

std::vector<pid_t> AccountServiceEndToEnd::Hosts() const {
  std::vector<pid_t> hosts;
  const std::string host = Program("Utils/cef/PageHost64");
  const std::string mine = home_.path() + "/";
  std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
  for (dirent* entry; proc && (entry = ::readdir(proc.get()));) {
    const pid_t pid = std::atoi(entry->d_name);
    if (pid <= 0)
      continue;
    const std::string folder = "/proc/" + std::string(entry->d_name);
    char exe[4096];
    const ssize_t n = ::readlink((folder + "/exe").c_str(), exe, sizeof exe - 1);
    if (n <= 0 || std::string(exe, static_cast<size_t>(n)) != host)
      continue;
    const std::string command_line = ReadFile(folder + "/cmdline");
    std::ifstream stat(folder + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    const bool zombie = close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
    if (!zombie && command_line.find(mine) != std::string::npos)
      hosts.push_back(pid);
  }
  return hosts;
}

std::vector<std::string> AccountServiceEndToEnd::LogLines(const std::string& text) const {
  std::vector<std::string> lines;
  for (const vq::testing::LogLine& line :
       vq::testing::ParseLogFile(LogWriter::LogFolder() + "/NuvLoginServerLogs.log")) {
    const std::string message = vq::text::to_utf8(line.message);
    if (message.find(text) != std::string::npos)
      lines.push_back(message);
  }
  return lines;
}

std::string AccountServiceEndToEnd::OpenedAddress() {
  const std::string path = opened_ / "url";
  if (!WaitUntil([&] { return ::access(path.c_str(), F_OK) == 0; }, 30s))
    return {};
  return ReadFile(path);
}

}  // namespace account_e2e
