#include "platform/folders/folders.h"

#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace vq::platform {

namespace {

constexpr const char* kProductFolder = "Vaultiq";

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string strip_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return path;
}

// An XDG variable counts only when it holds an absolute path.
std::string xdg_home(const char* variable, const char* fallback_under_home) {
  std::string value = env(variable);
  if (!value.empty() && value[0] == '/')
    return strip_trailing_slashes(value);
  std::string home = home_folder();
  return home.empty() ? std::string() : join_path(home, fallback_under_home);
}

std::string read_small_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return {};
  std::ostringstream text;
  text << in.rdbuf();
  std::string result = text.str();
  // user-dirs.dirs is a few hundred bytes; a huge file is not ours.
  return result.size() > 65536 ? std::string() : result;
}

std::string user_dir(std::string_view entry, const char* missing_under_home) {
  std::string home = home_folder();
  if (home.empty())
    return {};
  std::string text = read_small_file(join_path(xdg_config_home(), "user-dirs.dirs"));
  std::string dir = parse_user_dirs(text, entry, home);
  if (!dir.empty())
    return strip_trailing_slashes(dir);
  return missing_under_home ? join_path(home, missing_under_home) : home;
}

}  // namespace

std::string join_path(std::string_view folder, std::string_view name) {
  std::string result(folder);
  while (!name.empty() && name.front() == '/')
    name.remove_prefix(1);
  if (name.empty())
    return result;
  if (result.empty() || result.back() != '/')
    result += '/';
  result += name;
  return result;
}

std::string home_folder() {
  std::string home = env("HOME");
  if (!home.empty())
    return strip_trailing_slashes(home);
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
    return strip_trailing_slashes(found->pw_dir);
  return {};
}

std::string xdg_config_home() { return xdg_home("XDG_CONFIG_HOME", ".config"); }
std::string xdg_data_home() { return xdg_home("XDG_DATA_HOME", ".local/share"); }
std::string xdg_cache_home() { return xdg_home("XDG_CACHE_HOME", ".cache"); }

std::string private_cache_folder() {
  std::string base = xdg_cache_home();
  if (base.empty())
    return {};
  std::string folder = join_path(base, kProductFolder);
  return ensure_private_folder(folder) ? folder : std::string();
}

std::string private_temp_folder() {
  std::string cache = private_cache_folder();
  if (cache.empty())
    return {};
  std::string folder = join_path(cache, "tmp");
  return ensure_private_folder(folder) ? folder : std::string();
}

std::string parse_user_dirs(std::string_view text, std::string_view entry, std::string_view home) {
  std::string key = "XDG_" + std::string(entry) + "_DIR=";
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos)
      end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
      line.remove_prefix(1);
    if (line.substr(0, key.size()) != key)
      continue;
    std::string_view value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    std::string result;
    if (value.substr(0, 5) == "$HOME") {
      result = std::string(home);
      value.remove_prefix(5);
    } else if (value.empty() || value.front() != '/') {
      continue;  // only absolute or $HOME-relative paths are valid there
    }
    result += value;
    return result;
  }
  return {};
}

std::string desktop_folder() { return user_dir("DESKTOP", "Desktop"); }
std::string documents_folder() { return user_dir("DOCUMENTS", nullptr); }

std::string program_path() {
  std::vector<char> buffer(4096);
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n <= 0 || static_cast<size_t>(n) >= buffer.size())
    return {};
  return std::string(buffer.data(), static_cast<size_t>(n));
}

std::string program_folder() {
  const std::string path = program_path();
  size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string current_folder() {
  std::vector<char> buffer(4096);
  return getcwd(buffer.data(), buffer.size()) ? std::string(buffer.data()) : std::string();
}

bool create_folders(const std::string& path, unsigned mode) {
  if (path.empty())
    return false;
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/')
      continue;
    std::string part = path.substr(0, pos);
    if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
      return false;
  }
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Result<std::string> create_unique_folder(std::string_view before) {
  std::string path = std::string(before) + "XXXXXX";
  if (::mkdtemp(path.data()) == nullptr) {
    const int number = errno;
    return Error{number == ENOENT ? ErrorKind::not_found : ErrorKind::io,
                 "cannot create a folder named " + path + ": " + std::strerror(number), number};
  }
  return path;
}

bool is_regular_file(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_folder(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool path_exists(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

bool can_create_file(const std::string& path) {
  if (path.empty())
    return false;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0)
    return false;
  ::unlink(path.c_str());
  ::close(fd);
  return true;
}

bool rename_without_replacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS)
    return false;
  // A file system without RENAME_NOREPLACE: look first (a race here can only
  // replace a file that appeared in the same instant).
  struct stat st {};
  return lstat(to.c_str(), &st) != 0 && errno == ENOENT && ::rename(from.c_str(), to.c_str()) == 0;
}

namespace {

bool exists_no_follow(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string move_aside(const std::string& path, std::string_view suffix,
                       std::initializer_list<std::string_view> companions) {
  constexpr int kMaxTries = 1000;
  for (int n = 1; n <= kMaxTries; ++n) {
    // Appends, not "." + a temporary: g++ 12 warns (-Wrestrict) on that.
    std::string target = path;
    target += suffix;
    if (n > 1) {
      target += '.';
      target += std::to_string(n);
    }
    if (!rename_without_replacing(path, target)) {
      if (errno == EEXIST || exists_no_follow(target))
        continue;
      return {};
    }
    for (std::string_view companion : companions) {
      const std::string from = path + std::string(companion);
      if (exists_no_follow(from) && !rename_without_replacing(from, target + std::string(companion)))
        ::unlink(from.c_str());
    }
    return target;
  }
  return {};
}

bool ensure_private_folder(const std::string& path) {
  if (!create_folders(path, 0700))
    return false;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
    return false;
  if ((st.st_mode & 0777) != 0700 && chmod(path.c_str(), 0700) != 0)
    return false;
  return true;
}

}  // namespace vq::platform
