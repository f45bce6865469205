#include "platform/process/process_finder.h"

#include <dirent.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "platform/fd/unique_fd.h"

namespace vq::platform {

namespace {

constexpr std::string_view kDeletedMark = " (deleted)";

std::string Canonical(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved))
    return resolved;
  return std::filesystem::path(path).lexically_normal().string();
}

int OpenPidFd(int pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }
bool SendKill(int pidfd) { return syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0) == 0; }

}  // namespace

std::string process_image_path(int pid) {
  char target[PATH_MAX];
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  const ssize_t length = readlink(link.c_str(), target, sizeof(target) - 1);
  if (length <= 0)
    return {};
  std::string path(target, static_cast<size_t>(length));
  if (path.ends_with(kDeletedMark))
    path.resize(path.size() - kDeletedMark.size());
  return path;
}

bool is_same_path(const std::string& a, const std::string& b) {
  return !a.empty() && !b.empty() && Canonical(a) == Canonical(b);
}

bool find_processes_by_path(const std::string& path, std::map<int, std::string>& found) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0)
    return false;
  found.clear();
  DIR* proc = opendir("/proc");
  if (!proc)
    return false;
  const uid_t user = geteuid();
  const int self = getpid();
  while (const dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = strtol(entry->d_name, &end, 10);
    struct stat owner;
    if (*end != 0 || pid <= 0 || pid == self || pid > INT_MAX)
      continue;
    if (stat(("/proc/" + std::string(entry->d_name)).c_str(), &owner) != 0 || owner.st_uid != user)
      continue;
    const std::string image = process_image_path(static_cast<int>(pid));
    if (is_same_path(image, path))
      found[static_cast<int>(pid)] = image;
  }
  closedir(proc);
  return !found.empty();
}

bool terminate_processes(const std::map<int, std::string>& processes, std::chrono::milliseconds wait) {
  std::vector<UniqueFd> stopping;
  for (const auto& [pid, image] : processes) {
    UniqueFd pidfd(OpenPidFd(pid));
    if (!pidfd.valid())
      continue;  // already gone
    if (!is_same_path(process_image_path(pid), image))
      continue;  // another program by now
    if (SendKill(pidfd.get()))
      stopping.push_back(std::move(pidfd));
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::vector<pollfd> waiting;
  waiting.reserve(stopping.size());
  for (const UniqueFd& fd : stopping)
    waiting.push_back({fd.get(), POLLIN, 0});
  while (!waiting.empty()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return false;
    if (poll(waiting.data(), waiting.size(), static_cast<int>(left.count())) < 0 && errno != EINTR)
      return false;
    std::erase_if(waiting, [](const pollfd& p) { return p.revents != 0; });
  }
  return true;
}

}  // namespace vq::platform
