// Tests only: the account service end to end on an X server of the test's
// own. NuvLoginServer runs as a process with its pages from a web server in
// the test (loginservice/testdata/pages: the hidden common page, the login
// and account pages and the bridge script they share), PageHost64 draws
// them with the Qt engine, and the test talks to the service as a client
// application "Probe" would, through pipe_probe's client.
//
// The web server plays the account site too, which keeps its session on its
// own side: "/api/login" begins it and sets the session cookie "sid",
// "/api/user" answers the session's user (only to a request with the cookie
// when a test says so), "/api/logout" ends it and the cookie, "/avatar.png"
// is the user's picture. The desktop's opener is a script that writes the
// address it was given to a file.
//
// Every wait has a deadline and fails saying what it waited for.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/net/testing/test_http_server.h"
#include "platform/process/child_process_test_support.h"
#include "platform/window/headless_compositor.h"
#include "platform/window/x11/xvfb_server.h"
#include "tools/pipe_probe/probe_client.h"

namespace account_e2e {

using namespace std::chrono_literals;

inline constexpr char16_t kApp[] = u"Probe";
// The login page's background, the marker a screenshot looks for.
inline constexpr uint32_t kLoginMarkerRgb = 0x12aa78;

class AccountServiceEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // The service on this test's folders and web server; the probe connected
  // and registered.
  void StartService();
  // Sends a command with `params` (and "appName" Probe).
  void Command(int code, Json::Value params);
  // A window request answered with a window: the request is repeated while
  // the common page has not registered yet. The answer's window id.
  int64_t OpenWindow(int code, const std::string& trace_id, const std::string& url_append);
  // The login page signs "Tester" in; the information messages 1, 4 and 8
  // arrived.
  void SignIn();
  // The site knows the user only by the cookie, as a real site does: a
  // browser host that lost it shows nobody.
  void KnowTheUserByTheCookieOnly() { *by_cookie_ = true; }
  // The site's session cookie lasts a day (else it ends with the host).
  void KeepTheSessionForADay() { *lasting_ = true; }
  // The hidden common page comes `delay` late on every load after the
  // first, as on a loaded machine.
  void SlowCommonPageAfterTheFirst(std::chrono::milliseconds delay) { *common_page_delay_ = delay; }

  // Frames from the service until `match` holds for one that came after
  // the first `from` frames (then that frame), or the deadline passed
  // (then a failure naming `what`, unless `what` is empty). `pump` runs
  // between reads.
  std::optional<Json::Value> Await(const std::string& what, const std::function<bool(const Json::Value&)>& match,
                                   std::chrono::milliseconds limit = 60s, size_t from = 0);
  std::optional<Json::Value> AwaitInformation(int code, const std::function<bool(const Json::Value&)>& params,
                                              size_t from = 0);
  size_t FramesSoFar() const { return frames_.size(); }
  const std::vector<Json::Value>& frames() const { return frames_; }
  // Reads whatever comes within `limit`.
  void Drain(std::chrono::milliseconds limit);

  // Polls `done` with the pump until it holds or `limit` passes.
  bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

  // Whether X window `id` exists; what the screen shows where it is (empty
  // unless it is viewable), opaque.
  bool WindowExists(int64_t id);
  vq::win::Image WindowOnScreen(int64_t id);

  // The browser hosts of this test's service (PageHost64 with this test's
  // cache folder on its command line).
  std::vector<pid_t> Hosts() const;
  // The service's log lines holding `text`.
  std::vector<std::string> LogLines(const std::string& text) const;
  // The address the opener was given; empty when none came in time.
  std::string OpenedAddress();

  std::string Url(const std::string& path) const { return web_.url(path); }
  std::string Program(const std::string& name) const;
  // What a program started with the service's environment gets.
  std::map<std::string, std::string> ServiceEnvironment() const;

  std::function<void()> pump;  // runs between reads; set by tests with a client of their own
  std::unique_ptr<vq::platform::testing::ChildProcess> service_;
  std::unique_ptr<pipe_probe::ProbeClient> probe_;

 private:
  void ServeSite();

  static vq::win::x11::XvfbServer* xvfb_;
  static std::string why_;
  vq::platform::ScopedTempFolder home_;
  vq::platform::ScopedTempFolder opened_;  // the opener's notes, writable by its user
  vq::net::testing::TestHttpServer web_;
  std::shared_ptr<std::atomic<bool>> session_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> by_cookie_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> lasting_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<std::chrono::milliseconds>> common_page_delay_ =
      std::make_shared<std::atomic<std::chrono::milliseconds>>(0ms);
  std::vector<Json::Value> frames_;
};

}  // namespace account_e2e
