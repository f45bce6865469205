// The folder chooser of zenity, for desktops without a portal: the chosen
// path on its standard output, exit status 0 when chosen and 1 when
// cancelled.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/desktop/folder_picker.h"

extern char** environ;

namespace vq::platform {
namespace {

// More than any path; a program that writes on is not a folder chooser.
constexpr size_t kMaxOutput = size_t{64} * 1024;

struct Run {
  bool started = false;
  int exit_code = -1;  // -1 unless it exited normally
  std::string out;
};

// Runs the program with its standard output captured and nothing else of
// ours open in it.
Run run_captured(const std::string& program, const std::vector<std::string>& arguments) {
  Run run;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0)
    return run;
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : arguments)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned == 0) {
    run.started = true;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
      if (n > 0 && run.out.size() < kMaxOutput)
        run.out.append(buffer, static_cast<size_t>(n));
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
      run.exit_code = WEXITSTATUS(status);
  }
  ::close(fds[0]);
  return run;
}

class ZenityFolderPicker final : public FolderPicker {
 public:
  explicit ZenityFolderPicker(std::string program) : program_(std::move(program)) {}

  FolderPickResult pick(const FolderPickRequest& request) override {
    std::vector<std::string> arguments{"--file-selection", "--directory", "--title=" + request.title};
    // A trailing separator opens the folder itself rather than selecting it
    // in its parent.
    if (!request.start_folder.empty())
      arguments.push_back("--filename=" + request.start_folder + (request.start_folder.back() == '/' ? "" : "/"));
    const Run run = run_captured(program_, arguments);
    if (run.exit_code == 1)
      return {FolderPickStatus::cancelled, {}};
    if (run.exit_code != 0 || run.out.size() >= kMaxOutput)
      return {};
    std::string folder = run.out;
    while (!folder.empty() && (folder.back() == '\n' || folder.back() == '\r'))
      folder.pop_back();
    if (folder.empty() || folder.front() != '/' || folder.find('\n') != std::string::npos)
      return {};
    return {FolderPickStatus::chosen, folder};
  }

 private:
  std::string program_;
};

}  // namespace

std::unique_ptr<FolderPicker> make_zenity_folder_picker(std::string program) {
  return std::make_unique<ZenityFolderPicker>(std::move(program));
}

}  // namespace vq::platform
