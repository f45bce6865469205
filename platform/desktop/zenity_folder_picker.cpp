// The folder chooser of zenity, for desktops without a portal: the chosen
// path on its standard output, exit status 0 when chosen and 1 when
// cancelled.
//
// zenity reads its arguments in the character set of its locale: under C or
// POSIX it refuses a title outside ASCII ("This option is not available",
// exit status 255), which the Chinese and Russian titles are. It is
// therefore run in installed locales with a UTF-8 character set
// (zenity_environment.h), and asked once more without a title should it
// still refuse. A zenity that cannot open the display also ends with status 1,
// and says so on its error output: that is no chooser, not a cancel.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "platform/desktop/folder_picker.h"
#include "platform/desktop/zenity_environment.h"

extern char** environ;

namespace vq::platform {
namespace {

// More than any path; a program that writes on is not a folder chooser.
constexpr size_t kMaxOutput = size_t{64} * 1024;
// zenity's answer to an option it cannot take.
constexpr int kRefusedOption = 255;

struct Run {
  bool started = false;
  int exit_code = -1;  // -1 unless it exited normally
  std::string out;
  std::string err;
};

// Reads both pipes to their ends, keeping at most kMaxOutput of each.
void read_both(int out_fd, int err_fd, Run& run) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open = 2;
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR)
        continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0)
        continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0 && sinks[i]->size() < kMaxOutput)
        sinks[i]->append(buffer, static_cast<size_t>(n));
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

// Runs the program with its standard output and error captured, the
// environment given and nothing else of ours open in it.
Run run_captured(const std::string& program, const std::vector<std::string>& arguments,
                 std::vector<std::string> environment) {
  Run run;
  int out[2];
  int err[2];
  if (::pipe2(out, O_CLOEXEC) != 0)
    return run;
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return run;
  }
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : arguments)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (std::string& e : environment)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  if (spawned == 0) {
    run.started = true;
    read_both(out[0], err[0], run);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
      run.exit_code = WEXITSTATUS(status);
  }
  ::close(out[0]);
  ::close(err[0]);
  return run;
}

bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) > 0x7F)
      return false;
  }
  return true;
}

FolderPickResult read_answer(const Run& run) {
  if (run.exit_code == 1 && run.err.find("open display") == std::string::npos)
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

class ZenityFolderPicker final : public FolderPicker {
 public:
  explicit ZenityFolderPicker(std::string program) : program_(std::move(program)) {}

  FolderPickResult pick(const FolderPickRequest& request) override {
    Run run = run_captured(program_, arguments(request, true), zenity_environment(environ));
    if (run.exit_code == kRefusedOption && !is_ascii(request.title))
      run = run_captured(program_, arguments(request, false), zenity_environment(environ));
    return read_answer(run);
  }

 private:
  static std::vector<std::string> arguments(const FolderPickRequest& request, bool with_title) {
    std::vector<std::string> arguments{"--file-selection", "--directory"};
    if (with_title)
      arguments.push_back("--title=" + request.title);
    // A trailing separator opens the folder itself rather than selecting it
    // in its parent.
    if (!request.start_folder.empty())
      arguments.push_back("--filename=" + request.start_folder + (request.start_folder.back() == '/' ? "" : "/"));
    return arguments;
  }

  std::string program_;
};

}  // namespace

std::unique_ptr<FolderPicker> make_zenity_folder_picker(std::string program) {
  return std::make_unique<ZenityFolderPicker>(std::move(program));
}

}  // namespace vq::platform
