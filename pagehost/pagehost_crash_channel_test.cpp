// PageHost64's crash report and its render-process channel, as processes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "pagehost/host_process_test_support.h"
#include "pagehost/ipc_channel.h"
#include "pagehost/paras_helper.h"
#include "pagehost/render_process.h"
#include "platform/folders/scoped_env_test_support.h"
#include "platform/window/copy_data.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_loop.h"
#include "platform/window/message_queue.h"
#include "platform/window/remote_window.h"
#include "platform/window/remote_window_test_support.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_styles.h"

namespace {

using pagehost::testing::FaultingHostProgram;
using pagehost::testing::HostFolders;
using pagehost::testing::HostProcess;
using pagehost::testing::HostProgram;
using pagehost::testing::StubEngineFolder;
namespace fs = std::filesystem;

// A program folder of its own: a link to the test build of PageHost64 that
// faults on its switch, named PageHost64 (its own folder is where it finds
// DumpSender), the hardening file, and optionally a recording DumpSender.
class PrivateProgramFolder {
 public:
  explicit PrivateProgramFolder(bool with_dump_sender) {
    const fs::path folder = folder_.path();
    Place(FaultingHostProgram(), folder / "PageHost64");
    std::ofstream(folder / "SZel.ini") << "[Runtime\\DefaultDllDirectories]\n.\n";
    if (with_dump_sender)
      Place(vq::platform::join_path(vq::platform::program_folder(), "vq_crash_recorder"), folder / "DumpSender");
  }
  std::string Program() const { return folder_ / "PageHost64"; }

 private:
  // A hard link where it can be, else a copy, so the program's own folder
  // is this one.
  static void Place(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::create_hard_link(from, to, error);
    if (error)
      fs::copy_file(from, to, error);
    ASSERT_FALSE(error) << from << ": " << error.message();
  }

  vq::platform::ScopedTempFolder folder_;
};

// The lines the recording DumpSender wrote to the pipe, once every writer
// is gone (at most 20 s).
std::vector<std::string> ReadRecorder(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 20'000) != 1)
      break;
    const ssize_t n = ::read(fd, buffer, sizeof(buffer));
    if (n <= 0)
      break;
    text.append(buffer, static_cast<size_t>(n));
  }
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

std::vector<std::string> DumpsIn(const std::string& folder) {
  std::vector<std::string> dumps;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().extension() == ".dmp")
      dumps.push_back(entry.path().filename());
  }
  return dumps;
}

TEST(PageHostCrash, AFaultLeavesAPrivateDumpForDumpSenderOrNothingWithoutIt) {
  for (const bool with_dump_sender : {true, false}) {
    SCOPED_TRACE(with_dump_sender ? "with DumpSender" : "without DumpSender");
    HostFolders folders;
    PrivateProgramFolder program(with_dump_sender);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    std::vector<std::string> environment = folders.Environment();
    environment.push_back("VQ_CRASH_RECORDER_FD=" + std::to_string(report[1]));
    // Without a handler of the host's, a sanitizer's would report the fault.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    environment.push_back(std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") + ":handle_segv=0");
    HostProcess host;
    ASSERT_TRUE(
        host.Start(program.Program(), {"--core_path=" + StubEngineFolder(), "--fault_for_testing"}, environment));
    const pid_t pid = host.pid();
    ::close(report[1]);
    const std::vector<std::string> lines = ReadRecorder(report[0]);
    ::close(report[0]);
    EXPECT_EQ(host.Wait(), 128 + SIGSEGV) << "the fault ends the host as it would have";

    const std::vector<std::string> dumps = DumpsIn(folders.TempFolder());
    if (!with_dump_sender) {
      EXPECT_EQ(dumps, std::vector<std::string>{});
      EXPECT_EQ(lines, std::vector<std::string>{});
      continue;
    }
    ASSERT_EQ(dumps.size(), 1u) << "DumpSender owns the dump from now on";
    const std::string& dump = dumps[0];
    EXPECT_EQ(dump.find_first_not_of("0123456789ABCDEF"), 16u) << dump;
    EXPECT_EQ(dump.substr(16), "_" + std::to_string(pid) + ".dmp");
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "arg " + folders.TempFolder() + "/" + dump);
    EXPECT_EQ(lines[1], "arg " + program.Program());
    EXPECT_EQ(lines[2], "arg 1");
    EXPECT_EQ(lines[3], "dump-mode 600");
    EXPECT_EQ(lines[4], "dump signal 11 SIGSEGV code 1");
  }
}

// The test is the peer program of a browser process: its window gets the
// host's records, and it sends requests to the host's channel window.
class RenderProcessChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool registered = vq::win::register_class(vq::win::WndClass{0, &PeerProc, {}, u"VqChannelPeer"});
    ASSERT_TRUE(registered);
    inbox_ = &received_;
    window_ = vq::win::create_window_ex(0, u"VqChannelPeer", u"peer", vq::win::WS_OVERLAPPED, 0, 0, 10, 10,
                                        vq::win::Hwnd{}, 0, nullptr);
    ASSERT_TRUE(window_);
    // The host's channel copies, whatever their kind (its sequence number).
    ASSERT_TRUE(
        vq::win::set_remote_message_filter(window_, vq::win::RemoteMessageFilter{{}, {vq::win::kRemoteAnyValue}}));
    // The host and this peer meet in one runtime folder.
    env_.set("XDG_RUNTIME_DIR", folders_.temp().path().c_str());
    std::string error;
    ASSERT_TRUE(vq::win::serve_remote_windows(&error)) << error;
  }
  void TearDown() override {
    vq::win::stop_serving_remote_windows();
    if (vq::win::is_window(window_))
      vq::win::destroy_window(window_);
    inbox_ = nullptr;
  }

  static vq::win::LResult PeerProc(vq::win::Hwnd hwnd, uint32_t message, vq::win::WParam wparam,
                                   vq::win::LParam lparam) {
    if (message != vq::win::WM_COPYDATA)
      return vq::win::def_window_proc(hwnd, message, wparam, lparam);
    const auto* data = reinterpret_cast<const vq::win::CopyDataStruct*>(lparam);
    std::u16string text(data->cb_data / 2, u'\0');
    std::memcpy(text.data(), data->lp_data, text.size() * 2);
    text.resize(text.find(u'\0') == std::u16string::npos ? text.size() : text.find(u'\0'));
    if (auto parsed = CParasHelper::Parse(text, CParasHelper::kNarrowWidth); parsed && inbox_)
      inbox_->push_back(std::move(*parsed));
    return 1;
  }

  // Runs this thread's messages until `done`, for at most 20 s.
  static bool PumpUntil(const std::function<bool()>& done) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    vq::win::MessageLoop loop;
    while (!done()) {
      loop.dispatch_ready();
      if (done())
        break;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now()).count();
      if (left <= 0)
        return false;
      const vq::win::MessageLoop::Wait wait = vq::win::MessageLoop::prepare_wait();
      std::vector<pollfd> fds;
      for (int fd : wait.descriptors)
        fds.push_back(pollfd{fd, POLLIN, 0});
      ::poll(fds.data(), fds.size(),
             wait.timeout_ms < 0 ? static_cast<int>(left) : std::min<int>(wait.timeout_ms, left));
    }
    return true;
  }
  // Whether a record of that name arrived; its parameters in `parameters`.
  bool Received(std::u16string_view name, std::vector<std::u16string>* parameters = nullptr) const {
    for (const CParasHelper& message : received_) {
      if (message.GetName() == name) {
        if (parameters)
          *parameters = message.GetParams();
        return true;
      }
    }
    return false;
  }
  // Sends one message to the host's channel from another thread, while this
  // one serves its window.
  void SendToHost(const vq::win::RemoteWindow& host, const std::u16string& text) {
    std::vector<uint8_t> bytes((text.size() + 1) * 2);
    std::memcpy(bytes.data(), text.c_str(), bytes.size());
    std::atomic<bool> finished{false};
    const uint32_t self = vq::win::get_current_thread_id();
    std::thread sender([&] {
      vq::win::LResult answer = 0;
      vq::win::remote_send_copy_data(host, 0, bytes, 10'000, &answer);
      finished = true;
      vq::win::post_thread_message(self, vq::win::WM_NULL, 0, 0);  // wakes the pump
    });
    PumpUntil([&] { return finished.load(); });
    sender.join();
  }

  HostFolders folders_;
  vq::platform::ScopedEnv env_;
  static inline std::vector<CParasHelper>* inbox_ = nullptr;
  std::vector<CParasHelper> received_;
  vq::win::Hwnd window_;
};

TEST_F(RenderProcessChannelTest, APeerDrivesABrowserProcessAndItEndsWhenThePeerGoes) {
  HostFolders& folders = folders_;
  HostProcess host;
  ASSERT_TRUE(host.Start(HostProgram(),
                         {"--biw=" + std::to_string(window_.value), "--core_path=" + StubEngineFolder(), "--cp=7"},
                         folders.Environment()));
  std::vector<std::u16string> ready;
  ASSERT_TRUE(PumpUntil([&] { return Received(u"IPC_ProcessHost_OnInitReady", &ready); })) << folders.LogText();
  ASSERT_EQ(ready.size(), 4u);
  EXPECT_EQ(ready[0], u"7");
  EXPECT_EQ(ready[2], u"-1");
  EXPECT_EQ(ready[3], u"-1");

  const std::string pid = std::to_string(host.pid());
  const vq::win::RemoteWindow channel =
      vq::win::find_remote_window(kChannelWindowClass, std::u16string(pid.begin(), pid.end()).c_str());
  ASSERT_TRUE(channel) << "the host's channel window is found by its process id";
  SendToHost(channel, u"garbled");
  SendToHost(channel, *CParasHelper(u"IPC_Process_CreateView", 0,
                                    {u"4", u"0", u"0", u"0", u"100", u"100", u"{\"url\":\"https://a.test/\"}"})
                           .Serialize(CParasHelper::kNarrowWidth));
  ASSERT_TRUE(PumpUntil([&] { return Received(u"IPC_ViewHost_OnMainFrameLoadCompleted"); }));
  std::vector<std::u16string> url;
  ASSERT_TRUE(Received(u"IPC_ViewHost_OnUrlChange", &url));
  EXPECT_EQ(url, (std::vector<std::u16string>{u"4", u"https://a.test/"}));
  std::vector<std::u16string> view_ready;
  ASSERT_TRUE(Received(u"IPC_ViewHost_OnInitViewReady", &view_ready));
  EXPECT_EQ(view_ready.size(), 2u);

  SendToHost(channel, *CParasHelper(u"IPC_View_ExecScriptEx", 0, {u"4", u"stub.call(a,b,c,d)", u"1"})
                           .Serialize(CParasHelper::kNarrowWidth));
  std::vector<std::u16string> call;
  ASSERT_TRUE(PumpUntil([&] { return Received(u"IPC_ViewHost_AppCmdInvoke", &call); }));
  EXPECT_EQ(call, (std::vector<std::u16string>{u"4", u"a", u"b", u"c", u"d"}));

  vq::win::destroy_window(window_);
  EXPECT_EQ(host.Wait(), 0) << "the host ended at its first check after the peer's window went";
}

// The host's own messages from WM_USER up, several with pointers.
constexpr vq::win::testing::NamedMessage kHostMessages[] = {
    {"the render window's arrived record", CRenderProcess::kIncomingMessage},
    {"the channel's queued sends", 0x501},
    {"the channel's waiting send", 0x502},
    {"a task runner's wake-up", vq::win::WM_APP},
};

// Any process of the user can name every window of a browser process
// (handles are predictable) and post it anything: none of the host's own
// messages gets through with a wild pointer, and the host still answers its
// peer and ends as it should.
TEST_F(RenderProcessChannelTest, NoWindowTakesAnInternalMessageFromAnotherProcess) {
  HostProcess host;
  ASSERT_TRUE(host.Start(HostProgram(),
                         {"--biw=" + std::to_string(window_.value), "--core_path=" + StubEngineFolder(), "--cp=7"},
                         folders_.Environment()));
  ASSERT_TRUE(PumpUntil([&] { return Received(u"IPC_ProcessHost_OnInitReady"); })) << folders_.LogText();
  const std::vector<vq::win::RemoteWindow> windows = vq::win::testing::guess_remote_windows(host.pid());
  EXPECT_GT(windows.size(), 1u) << "the channel window and the render window at least";
  EXPECT_EQ(vq::win::testing::wild_posts_taken(windows, {vq::win::testing::kLayerMessages, kHostMessages}),
            std::vector<std::string>{});

  const std::string pid = std::to_string(host.pid());
  const vq::win::RemoteWindow channel =
      vq::win::find_remote_window(kChannelWindowClass, std::u16string(pid.begin(), pid.end()).c_str());
  ASSERT_TRUE(channel);
  SendToHost(channel, *CParasHelper(u"IPC_Process_CreateView", 0,
                                    {u"4", u"0", u"0", u"0", u"100", u"100", u"{\"url\":\"https://a.test/\"}"})
                           .Serialize(CParasHelper::kNarrowWidth));
  EXPECT_TRUE(PumpUntil([&] { return Received(u"IPC_ViewHost_OnMainFrameLoadCompleted"); }));
  vq::win::destroy_window(window_);
  EXPECT_EQ(host.Wait(), 0) << "alive until its peer went";
}

}  // namespace
