// Tests only: PageHost64 as a process of its own, with a private set of
// user folders (runtime, cache, configuration, data) so that its pipe, its
// log and its crash dumps are the test's alone, the log switched on, and the
// stub engine logging to a file.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "common/log_capture_test_support.h"
#include "common/log_writer.h"
#include "pagehost/testengine/stub_engine.h"
#include "platform/folders/folders.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/settings/settings_store.h"
#include "platform/text/utf.h"
#include "platform/wait/process_handle.h"

extern char** environ;

namespace pagehost::testing {

// The program as built, and the stub engine's folder.
inline std::string HostProgram() {
  return vq::platform::join_path(vq::platform::program_folder(), "Utils/cef/PageHost64");
}
// The program with the crash-report tests' switch "fault_for_testing".
inline std::string FaultingHostProgram() {
  return vq::platform::join_path(vq::platform::program_folder(), "PageHost64Faulting");
}
inline std::string StubEngineFolder() { return vq::platform::join_path(vq::platform::program_folder(), "testengine"); }

class HostProcess {
 public:
  HostProcess() = default;
  ~HostProcess() { Kill(); }
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  // `environment` entries ("NAME=value") replace or add to the test's own.
  bool Start(const std::string& program, const std::vector<std::string>& arguments,
             const std::vector<std::string>& environment) {
    std::vector<std::string> argv_text{program};
    argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : argv_text)
      argv.push_back(text.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text = environment;
    for (char** entry = environ; *entry; ++entry) {
      const std::string text = *entry;
      const std::string name = text.substr(0, text.find('='));
      bool replaced = false;
      for (const std::string& given : environment)
        replaced = replaced || given.compare(0, name.size() + 1, name + "=") == 0;
      if (!replaced)
        env_text.push_back(text);
    }
    std::vector<char*> envp;
    for (std::string& text : env_text)
      envp.push_back(text.data());
    envp.push_back(nullptr);
    return ::posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) == 0;
  }
  pid_t pid() const { return pid_; }

  // The exit status once the process ended within `wait` (128 + the signal
  // for one that a signal ended); nothing while it still runs.
  std::optional<int> Wait(std::chrono::milliseconds wait = std::chrono::seconds(20)) {
    if (pid_ <= 0)
      return status_;
    const vq::platform::ProcessHandle process = vq::platform::ProcessHandle::open(pid_);
    pollfd ended{process.handle().fd, POLLIN, 0};
    if (process.valid() && ::poll(&ended, 1, static_cast<int>(wait.count())) != 1)
      return std::nullopt;
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_)
      return std::nullopt;
    pid_ = -1;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
  }
  void Kill() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// A test's own user folders for the host processes it starts.
class HostFolders {
 public:
  HostFolders() {
    // Every line of the hosts goes to their log file, which the tests read.
    EXPECT_EQ(vq::platform::SettingsStore(temp_ / "config/Vaultiq/CurrentUser")
                  .set_dword(std::u16string(kLogGuidFolder) + u"\\PageHost64", u"type", 2),
              vq::platform::SettingsStatus::Ok);
  }
  std::vector<std::string> Environment() const {
    return {"XDG_RUNTIME_DIR=" + temp_.path(), "XDG_CACHE_HOME=" + temp_ / "cache",
            "XDG_CONFIG_HOME=" + temp_ / "config", "XDG_DATA_HOME=" + temp_ / "data",
            std::string(kStubEngineLogVariable) + "=" + StubEngineLogPath()};
  }
  std::string StubEngineLogPath() const { return temp_ / "stub-engine.log"; }
  std::string StubEngineLog() const { return vq::platform::read_whole_file(StubEngineLogPath()); }
  std::string TempFolder() const { return temp_ / "cache/Vaultiq/tmp"; }
  // Where the hosts keep their caches and profiles.
  std::string DataFolder() const { return temp_ / "data"; }
  // The host's log messages.
  std::vector<std::u16string> LogMessages() const {
    std::vector<std::u16string> messages;
    for (const vq::testing::LogLine& line :
         vq::testing::ParseLogFile(TempFolder() + "/{0B63918C-A564-4740-9B70-63AB8458DE69}/PageHost64.log"))
      messages.push_back(line.message);
    return messages;
  }
  // The whole log, for failure messages.
  std::string LogText() const {
    std::string text;
    for (const std::u16string& message : LogMessages())
      text += vq::text::to_utf8(message) + "\n";
    return text;
  }
  bool Logged(std::u16string_view message) const {
    for (const std::u16string& line : LogMessages()) {
      if (line == message)
        return true;
    }
    return false;
  }
  const vq::platform::ScopedTempFolder& temp() const { return temp_; }

 private:
  vq::platform::ScopedTempFolder temp_;
};

}  // namespace pagehost::testing
