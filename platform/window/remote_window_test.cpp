#include "platform/window/remote_window.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/fd/unique_fd.h"
#include "platform/folders/folders.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/process/child_process_test_support.h"
#include "platform/window/copy_data.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/remote_window_test_support.h"
#include "platform/window/remote_window_wire.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_styles.h"

namespace vq::win {
namespace {

using vq::platform::testing::ChildProcess;

constexpr uint32_t kClosePeer = WM_USER + 100;

std::string peer_program() { return vq::platform::program_folder() + "/vq_remote_window_peer"; }

// A frame's header as a client sends it.
std::vector<uint8_t> header(uint32_t kind, uint32_t length) {
  const remote::FrameHeader h{remote::kMagic, kind, length, 0};
  const auto* bytes = reinterpret_cast<const uint8_t*>(&h);
  return std::vector<uint8_t>(bytes, bytes + sizeof h);
}

class RemoteWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_RUNTIME_DIR", temp_.path().c_str(), 1);
    peer_ = std::make_unique<ChildProcess>(peer_program(), std::vector<std::string>{"PeerClass", "Peer Title"});
    ASSERT_TRUE(peer_->started());
    ASSERT_EQ(peer_->read_line(), "ready");
    window_ = find_remote_window(u"PeerClass", nullptr);
    ASSERT_TRUE(window_);
  }
  void TearDown() override {
    stop_serving_remote_windows();
    unsetenv("XDG_RUNTIME_DIR");
  }
  std::string socket_folder() const { return temp_ / "vaultiq/windows"; }

  vq::platform::ScopedTempFolder temp_;
  std::unique_ptr<ChildProcess> peer_;
  RemoteWindow window_;
};

TEST_F(RemoteWindowTest, FoundByClassAndTitleIgnoringCase) {
  struct Case {
    const char* name;
    const char16_t* cls;
    const char16_t* title;
    bool found;
  };
  const Case cases[] = {
      {"class", u"peerclass", nullptr, true},      {"title", nullptr, u"PEER TITLE", true},
      {"both", u"PeerClass", u"Peer Title", true}, {"other title", u"PeerClass", u"Other", false},
      {"other class", u"Other", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RemoteWindow w = find_remote_window(c.cls, c.title);
    EXPECT_EQ(static_cast<bool>(w), c.found);
    if (c.found) {
      EXPECT_EQ(w.pid, peer_->pid());
      EXPECT_EQ(w.handle, window_.handle);
    }
  }
}

TEST_F(RemoteWindowTest, TheCallersOwnWindowsAreLeftToTheLocalLookup) {
  HeadlessDesktop desktop;
  register_class(WndClass{0, def_window_proc, {}, u"LocalClass"});
  const Hwnd local = create_window_ex(0, u"LocalClass", u"", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, Hwnd{}, 0, nullptr);
  ASSERT_TRUE(local);
  std::string error;
  ASSERT_TRUE(serve_remote_windows(&error)) << error;
  EXPECT_FALSE(find_remote_window(u"LocalClass", nullptr));
  EXPECT_EQ(find_window(u"LocalClass", nullptr), local);
}

TEST_F(RemoteWindowTest, CopiedBytesReachTheWindowAndItsAnswerComesBack) {
  struct Case {
    const char* name;
    uintptr_t dw_data;
    std::vector<uint8_t> bytes;
    std::string line;
  };
  const Case cases[] = {
      {"command line", 0x1400, {'a', 0, 0xff, 0}, "copy 5120 6100ff00 from 0"},
      {"nothing", 7, {}, "copy 7 - from 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LResult answer = 0;
    ASSERT_TRUE(remote_send_copy_data(window_, c.dw_data, c.bytes, 3000, &answer));
    EXPECT_EQ(answer, static_cast<LResult>(c.dw_data + 1));
    EXPECT_EQ(peer_->read_line(), c.line + " sender " + std::to_string(::getpid())) << "the window learns who sent it";
  }
}

TEST_F(RemoteWindowTest, OnlyDeclaredMessagesArePosted) {
  EXPECT_TRUE(remote_post_message(window_, WM_USER + 5, 7, -3));
  EXPECT_EQ(peer_->read_line(), "posted 1029 7 -3");
  EXPECT_FALSE(remote_post_message(window_, WM_CLOSE, 0, 0));
  EXPECT_FALSE(remote_post_message(RemoteWindow{window_.pid, window_.handle + 1}, WM_USER, 0, 0));
}

// Every window of the peer a stranger can name, sent the layer's messages
// and a wild pointer with the one it declared: nothing gets through, and the
// peer still takes what it declared.
TEST_F(RemoteWindowTest, GuessedHandlesAndWildPointersGetNothingThrough) {
  const std::vector<RemoteWindow> windows = testing::guess_remote_windows(peer_->pid());
  ASSERT_FALSE(windows.empty());
  EXPECT_EQ(windows.front().handle, window_.handle);
  const testing::NamedMessage peer_messages[] = {
      {"declared, wparam out of bounds", WM_USER + 5},
      {"declared with zeros", WM_USER + 100},
      {"not declared", WM_APP + 1},
  };
  EXPECT_EQ(testing::wild_posts_taken(windows, {testing::kLayerMessages, peer_messages}), std::vector<std::string>{});
  EXPECT_TRUE(remote_post_message(window_, WM_USER + 5, 100, 0));
  EXPECT_EQ(peer_->read_line(), "posted 1029 100 0");
}

std::vector<std::string> g_filtered_log;

LResult FilteredProc(Hwnd hwnd, uint32_t message, WParam wparam, LParam lparam) {
  if (message == WM_COPYDATA) {
    g_filtered_log.push_back("copy " + std::to_string(reinterpret_cast<const CopyDataStruct*>(lparam)->dw_data));
    return 1;
  }
  if (message >= WM_USER)
    g_filtered_log.push_back("posted " + std::to_string(message));
  return def_window_proc(hwnd, message, wparam, lparam);
}

// The refusals the server logged, from its thread.
class RefusalLines {
 public:
  RemoteLog sink() {
    return [this](std::u16string_view line) {
      std::lock_guard lock(mu_);
      lines_.emplace_back(line.begin(), line.end());
    };
  }
  std::vector<std::string> take() {
    std::lock_guard lock(mu_);
    return std::exchange(lines_, {});
  }

 private:
  std::mutex mu_;
  std::vector<std::string> lines_;
};

// A window takes from other processes only what it declared, with parameters
// inside their bounds; a window that declared nothing takes nothing. The same
// messages from the window's own process still arrive.
TEST_F(RemoteWindowTest, AWindowTakesFromOutsideOnlyWhatItDeclared) {
  HeadlessDesktop desktop;
  register_class(WndClass{0, FilteredProc, {}, u"FilteredClass"});
  const Hwnd declared = create_window_ex(0, u"FilteredClass", u"", 0, 0, 0, 10, 10, Hwnd{}, 0, nullptr);
  const Hwnd silent = create_window_ex(0, u"FilteredClass", u"", 0, 0, 0, 10, 10, Hwnd{}, 0, nullptr);
  ASSERT_TRUE(
      set_remote_message_filter(declared, RemoteMessageFilter{{{WM_USER + 2, RemoteValues{1, 3}, remote_only(0)},
                                                               {WM_APP + 9, kRemoteAny32, kRemoteAny32},
                                                               {WM_CLOSE, kRemoteAnyValue, kRemoteAnyValue}},
                                                              {}}));
  RefusalLines refusals;
  std::string error;
  ASSERT_TRUE(serve_remote_windows(&error, refusals.sink())) << error;
  // Through the process's own window server, as another process reaches it.
  const auto pid = static_cast<int32_t>(::getpid());
  const RemoteWindow outside{pid, declared.value};
  const RemoteWindow undeclared{pid, silent.value};
  g_filtered_log.clear();
  struct Case {
    const char* name;
    RemoteWindow window;
    uint32_t message;
    WParam wparam;
    LParam lparam;
    bool posted;
  };
  const Case posts[] = {
      {"declared", outside, WM_USER + 2, 3, 0, true},
      {"wparam below its bounds", outside, WM_USER + 2, 0, 0, false},
      {"a pointer for wparam", outside, WM_USER + 2, 0x7F00DEADBEE0, 0, false},
      {"lparam not 0", outside, WM_USER + 2, 1, 1, false},
      {"32-bit values", outside, WM_APP + 9, 0xFFFFFFFF, 0xFFFF, true},
      {"a negative lparam is no 32-bit value", outside, WM_APP + 9, 0, -1, false},
      {"not declared", outside, WM_USER + 1, 0, 0, false},
      {"declared but a system message", outside, WM_CLOSE, 0, 0, false},
      {"a window that declared nothing", undeclared, WM_USER + 2, 3, 0, false},
  };
  for (const Case& c : posts) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(remote_post_message(c.window, c.message, c.wparam, c.lparam), c.posted);
  }
  post_message(declared, WM_USER + 1, 0, 0);
  desktop.pump_until_idle();
  EXPECT_EQ(g_filtered_log, (std::vector<std::string>{"posted 1026", "posted 32777", "posted 1025"}));
  // One line per window and message, however often it is refused.
  const auto line = [](uint32_t message, const RemoteWindow& window) {
    const std::u16string text = testing::refusal_line(message, window, u"FilteredClass");
    return std::string(text.begin(), text.end());
  };
  EXPECT_EQ(refusals.take(), (std::vector<std::string>{line(WM_USER + 2, outside), line(WM_APP + 9, outside),
                                                       line(WM_USER + 1, outside), line(WM_USER + 2, undeclared)}));
  EXPECT_FALSE(set_remote_message_filter(Hwnd{declared.value + 1}, {}));
  destroy_window(declared);
  destroy_window(silent);
}

// A refused copy is answered before any delivery, as a send the system
// refuses fails at once with 0: this thread, which cannot serve its own
// window while it waits, gets its answer long before the time-out.
TEST_F(RemoteWindowTest, ARefusedCopyFailsAtOnceWithZero) {
  HeadlessDesktop desktop;
  register_class(WndClass{0, FilteredProc, {}, u"FilteredClass"});
  const Hwnd local = create_window_ex(0, u"FilteredClass", u"", 0, 0, 0, 10, 10, Hwnd{}, 0, nullptr);
  ASSERT_TRUE(set_remote_message_filter(local, RemoteMessageFilter{{}, {RemoteValues{0x1400, 0x1401}}}));
  RefusalLines refusals;
  std::string error;
  ASSERT_TRUE(serve_remote_windows(&error, refusals.sink())) << error;
  const RemoteWindow outside{static_cast<int32_t>(::getpid()), local.value};
  g_filtered_log.clear();
  for (const uintptr_t kind : {uintptr_t{0x1402}, uintptr_t{0x13FF}, uintptr_t{0x1402}}) {
    SCOPED_TRACE(kind);
    LResult answer = 99;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(remote_send_copy_data(outside, kind, std::vector<uint8_t>{0}, 60000, &answer));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    EXPECT_EQ(answer, 0);
  }
  desktop.pump_until_idle();
  EXPECT_EQ(g_filtered_log, std::vector<std::string>{}) << "not delivered later either";
  const std::u16string line = testing::refusal_line(WM_COPYDATA, outside, u"FilteredClass");
  EXPECT_EQ(refusals.take(), std::vector<std::string>{std::string(line.begin(), line.end())});
  destroy_window(local);
}

// A process trying every number on a window fills the log with one line
// each only up to a bound, then one line saying so, and nothing after.
TEST_F(RemoteWindowTest, RefusalsStopBeingLoggedPastTheirBound) {
  HeadlessDesktop desktop;
  register_class(WndClass{0, FilteredProc, {}, u"FilteredClass"});
  const Hwnd local = create_window_ex(0, u"FilteredClass", u"", 0, 0, 0, 10, 10, Hwnd{}, 0, nullptr);
  RefusalLines refusals;
  std::string error;
  ASSERT_TRUE(serve_remote_windows(&error, refusals.sink())) << error;
  const RemoteWindow outside{static_cast<int32_t>(::getpid()), local.value};
  for (uint32_t message = WM_USER; message < WM_USER + 1000; ++message)
    EXPECT_FALSE(remote_post_message(outside, message, 0, 0));
  const std::vector<std::string> lines = refusals.take();
  ASSERT_FALSE(lines.empty());
  EXPECT_LT(lines.size(), 1000u);
  EXPECT_EQ(lines.back(), "Further refused window messages are not logged.");
  EXPECT_EQ(lines.front().find("Refused message 0x400 "), 0u);
  destroy_window(local);
}

TEST_F(RemoteWindowTest, StateFollowsShowCommands) {
  struct Case {
    const char* name;
    int32_t command;
    bool visible;
    bool iconic;
  };
  const Case cases[] = {
      {"minimised", SW_MINIMIZE, true, true},
      {"restored", SW_RESTORE, true, false},
      {"hidden", SW_HIDE, false, false},
      {"shown", SW_SHOW, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(remote_show_window(window_, c.command));
    const auto state = remote_window_state(window_);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->visible, c.visible);
    EXPECT_EQ(state->iconic, c.iconic);
  }
}

TEST_F(RemoteWindowTest, AHungWindowDoesNotHangTheCaller) {
  LResult answer = 0;
  // The peer's window procedure waits for a line on its input.
  EXPECT_FALSE(remote_send_copy_data(window_, 0xDEAD, std::vector<uint8_t>{1}, 100, &answer));
  EXPECT_EQ(peer_->read_line(), "held");
  ASSERT_TRUE(peer_->write_line("go on"));
  EXPECT_EQ(peer_->read_line(),
            "copy 57005 01 from 0 sender " + std::to_string(::getpid()));  // the abandoned copy still arrives whole
  ASSERT_TRUE(remote_send_copy_data(window_, 1, {}, 3000, &answer));
  EXPECT_EQ(answer, 2);
}

// Connections that never finish their request hold nothing back: each
// request has its own time, and a copy announced but never sent holds no
// memory and no room a real copy needs. A client gets its answer while 30
// such connections are open, as a second start hands over its command line.
TEST_F(RemoteWindowTest, StalledConnectionsHoldNoOneElseUp) {
  struct Case {
    const char* name;
    std::vector<uint8_t> sent;
  };
  const Case cases[] = {
      {"nothing sent", {}},
      {"half a header", {'V', 'Q'}},
      {"a post's header alone", header(static_cast<uint32_t>(remote::Kind::post), 28)},
      {"the largest copy announced", header(static_cast<uint32_t>(remote::Kind::copy_data), remote::kMaxRemotePayload)},
  };
  const std::string path = socket_folder() + "/" + std::to_string(peer_->pid());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<vq::platform::UniqueFd> stalled;
    for (int i = 0; i < 30; ++i) {
      vq::platform::Connection connection =
          vq::platform::connect_user_socket(path, vq::platform::deadline_after(std::chrono::seconds(10)));
      ASSERT_EQ(connection.status, vq::platform::ConnectStatus::connected);
      ASSERT_TRUE(c.sent.empty() || vq::platform::send_all(connection.fd.get(), c.sent.data(), c.sent.size(),
                                                           vq::platform::deadline_after(std::chrono::seconds(10))));
      stalled.push_back(std::move(connection.fd));
    }
    EXPECT_TRUE(remote_post_message(window_, WM_USER + 5, 1, 2));
    EXPECT_EQ(peer_->read_line(), "posted 1029 1 2");
    EXPECT_TRUE(remote_window_state(window_));
    LResult answer = 0;
    EXPECT_TRUE(remote_send_copy_data(window_, 0x1400, std::vector<uint8_t>{7}, 3000, &answer));
    EXPECT_EQ(answer, 0x1401);
    EXPECT_EQ(peer_->read_line(), "copy 5120 07 from 0 sender " + std::to_string(::getpid()));
  }
}

// The time a serving process gives each connection to send its request
// (README: "each with its own 2 s"), stated here rather than read from the
// server, so that a longer one fails these tests. The margin covers a loaded
// two-processor machine under the sanitizers and is still far below the
// minute a lax budget would take.
constexpr auto kRequestBudget = std::chrono::seconds(2);
constexpr auto kMargin = std::chrono::seconds(4);

// A client that never finishes its request is cut off once its time is up,
// counted from when it connected, whatever it sent by then.
TEST_F(RemoteWindowTest, AConnectionThatStallsIsClosedWhenItsTimeIsUp) {
  std::vector<uint8_t> half_a_post = header(static_cast<uint32_t>(remote::Kind::post), 28);
  half_a_post.resize(half_a_post.size() + 14, 0);
  struct Case {
    const char* name;
    std::vector<uint8_t> sent;
  };
  const Case cases[] = {
      {"nothing sent", {}},
      {"half a request", half_a_post},
  };
  const std::string path = socket_folder() + "/" + std::to_string(peer_->pid());
  // All connect first and wait together: their times run side by side.
  struct Open {
    vq::platform::UniqueFd fd;
    std::chrono::steady_clock::time_point started;
  };
  std::vector<Open> open;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto started = std::chrono::steady_clock::now();
    vq::platform::Connection connection =
        vq::platform::connect_user_socket(path, vq::platform::deadline_after(std::chrono::seconds(10)));
    ASSERT_EQ(connection.status, vq::platform::ConnectStatus::connected);
    ASSERT_TRUE(c.sent.empty() || vq::platform::send_all(connection.fd.get(), c.sent.data(), c.sent.size(),
                                                         vq::platform::deadline_after(std::chrono::seconds(10))));
    open.push_back({std::move(connection.fd), started});
  }
  for (size_t i = 0; i < open.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const auto limit = open[i].started + kRequestBudget + kMargin;
    pollfd p{open[i].fd.get(), POLLIN, 0};
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(limit - std::chrono::steady_clock::now());
    if (::poll(&p, 1, static_cast<int>(std::max<int64_t>(left.count(), 0))) != 1) {
      ADD_FAILURE() << "still open " << (kRequestBudget + kMargin).count() << " s after it connected";
      continue;
    }
    char byte = 0;
    EXPECT_LE(::recv(open[i].fd.get(), &byte, 1, 0), 0) << "closed without a reply";
  }
}

// With every connection the server takes at once held by a client that sends
// nothing, a real request waits in the backlog only until their time is up.
TEST_F(RemoteWindowTest, ARequestBehindAFullHouseOfStalledConnectionsIsAnswered) {
  constexpr size_t kServedAtOnce = 64;
  const std::string path = socket_folder() + "/" + std::to_string(peer_->pid());
  std::vector<vq::platform::UniqueFd> stalled;
  for (size_t i = 0; i < kServedAtOnce; ++i) {
    vq::platform::Connection connection =
        vq::platform::connect_user_socket(path, vq::platform::deadline_after(std::chrono::seconds(10)));
    ASSERT_EQ(connection.status, vq::platform::ConnectStatus::connected);
    stalled.push_back(std::move(connection.fd));
  }
  // A copy, as a second start hands over its command line, allowed three
  // budgets in all (its time-out and the transfer's half second).
  const auto three_budgets = std::chrono::duration_cast<std::chrono::milliseconds>(3 * kRequestBudget);
  LResult answer = 0;
  EXPECT_TRUE(remote_send_copy_data(window_, 0x1400, std::vector<uint8_t>{9},
                                    static_cast<uint32_t>(three_budgets.count() - 500), &answer))
      << "no answer within " << three_budgets.count() << " ms behind " << kServedAtOnce << " stalled connections";
  EXPECT_EQ(answer, 0x1401);
  if (answer == 0x1401) {
    EXPECT_EQ(peer_->read_line(), "copy 5120 09 from 0 sender " + std::to_string(::getpid()));
  }
}

// While a window takes its time over a copy, its process still answers
// everyone else, and the copy's own answer comes when the window is done.
TEST_F(RemoteWindowTest, AWindowBusyWithACopyLeavesTheServerAnswering) {
  LResult answer = 0;
  bool copied = false;
  std::thread sender([&] { copied = remote_send_copy_data(window_, 0xDEAD, std::vector<uint8_t>{1}, 20000, &answer); });
  EXPECT_EQ(peer_->read_line(), "held");
  const auto state = remote_window_state(window_);
  EXPECT_TRUE(state && state->visible);
  EXPECT_TRUE(find_remote_window(u"PeerClass", nullptr));
  EXPECT_TRUE(remote_post_message(window_, WM_USER + 5, 3, 4));
  ASSERT_TRUE(peer_->write_line("go on"));
  sender.join();
  EXPECT_TRUE(copied);
  EXPECT_EQ(answer, 0xDEAE);
  EXPECT_EQ(peer_->read_line(), "copy 57005 01 from 0 sender " + std::to_string(::getpid()));
  EXPECT_EQ(peer_->read_line(), "posted 1029 3 4") << "the post waited its turn behind the copy";
}

TEST_F(RemoteWindowTest, AClosedWindowAndItsEndedProcessAreGone) {
  ASSERT_TRUE(remote_post_message(window_, kClosePeer, 0, 0));
  EXPECT_EQ(peer_->read_line(), "bye 0");
  EXPECT_EQ(peer_->wait(), 0);
  EXPECT_FALSE(remote_window_state(window_));
  EXPECT_FALSE(find_remote_window(u"PeerClass", nullptr));
  EXPECT_FALSE(remote_send_copy_data(window_, 1, {}, 1000, nullptr));
}

TEST_F(RemoteWindowTest, SocketsOfEndedProcessesAreRemoved) {
  const std::string dead = socket_folder() + "/999999999";
  {
    vq::platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, dead.c_str());
    ASSERT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  }
  EXPECT_FALSE(find_remote_window(u"Nothing", nullptr));
  EXPECT_FALSE(std::filesystem::exists(dead));
  EXPECT_TRUE(find_remote_window(u"PeerClass", nullptr));
}

}  // namespace
}  // namespace vq::win
