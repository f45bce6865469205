#include "platform/folders/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace vq::platform {

namespace {

enum Openat2State : int { kUnknown, kPresent, kAbsent };
std::atomic<int> g_openat2{kUnknown};

UniqueFd fail(int* error, int code) {
  if (error)
    *error = code;
  return UniqueFd();
}

UniqueFd succeed(int* error, UniqueFd fd) {
  if (error)
    *error = 0;
  return fd;
}

// The pieces of a relative path; false for ".." anywhere.
bool split_pieces(std::string_view relative, std::vector<std::string_view>* pieces) {
  size_t pos = 0;
  while (pos <= relative.size()) {
    size_t end = relative.find('/', pos);
    if (end == std::string_view::npos)
      end = relative.size();
    std::string_view piece = relative.substr(pos, end - pos);
    if (piece == "..")
      return false;
    if (!piece.empty() && piece != ".")
      pieces->push_back(piece);
    pos = end + 1;
  }
  return true;
}

std::string join_pieces(const std::vector<std::string_view>& pieces, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    if (i)
      out += '/';
    out += pieces[i];
  }
  return out;
}

int raw_openat2(int folder_fd, const std::string& path, int flags, unsigned mode) {
  open_how how{};
  how.flags = static_cast<uint64_t>(static_cast<unsigned>(flags));
  how.mode = (flags & O_CREAT) ? mode : 0;  // the kernel refuses a mode without O_CREAT
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
  long fd;
  do {
    fd = ::syscall(SYS_openat2, folder_fd, path.c_str(), &how, sizeof how);
  } while (fd < 0 && errno == EINTR);
  return static_cast<int>(fd);
}

// O_NOFOLLOW on an intermediate folder that is a link answers ENOTDIR;
// report it as the link it is, the way openat2 does.
int piece_error(int folder_fd, const std::string& name, int code) {
  struct stat st {};
  if (code == ENOTDIR && ::fstatat(folder_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
    return ELOOP;
  return code;
}

UniqueFd open_piece_by_piece(int folder_fd, const std::vector<std::string_view>& pieces, int flags, unsigned mode,
                             int* error) {
  UniqueFd held;
  int current = folder_fd;
  for (size_t i = 0; i + 1 < pieces.size(); ++i) {
    const std::string name(pieces[i]);
    int fd = ::openat(current, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
      return fail(error, piece_error(current, name, errno));
    held = UniqueFd(fd);
    current = fd;
  }
  const std::string last(pieces.back());
  int fd;
  do {
    fd = ::openat(current, last.c_str(), flags, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0)
    return fail(error, piece_error(current, last, errno));
  // O_PATH | O_NOFOLLOW opens a link itself instead of refusing it.
  struct stat st {};
  if ((flags & O_PATH) && ::fstat(fd, &st) == 0 && S_ISLNK(st.st_mode)) {
    ::close(fd);
    return fail(error, ELOOP);
  }
  return succeed(error, UniqueFd(fd));
}

}  // namespace

bool kernel_has_openat2() {
  int state = g_openat2.load();
  if (state == kUnknown) {
    UniqueFd root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    int fd = root.valid() ? raw_openat2(root.get(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC, 0) : -1;
    state = fd >= 0 ? kPresent : kAbsent;
    if (fd >= 0)
      ::close(fd);
    g_openat2.store(state);
  }
  return state == kPresent;
}

UniqueFd open_beneath(int folder_fd, std::string_view relative, int flags, unsigned mode, int* error,
                      BeneathResolver resolver) {
  std::vector<std::string_view> pieces;
  if (!split_pieces(relative, &pieces))
    return fail(error, EXDEV);
  if (pieces.empty())
    return fail(error, EINVAL);
  flags |= O_CLOEXEC;
  if (resolver == BeneathResolver::best)
    resolver = g_openat2.load() == kAbsent ? BeneathResolver::piece_by_piece : BeneathResolver::openat2;
  if (resolver == BeneathResolver::openat2) {
    int fd = raw_openat2(folder_fd, join_pieces(pieces, pieces.size()), flags, mode);
    if (fd >= 0)
      return succeed(error, UniqueFd(fd));
    const int code = errno;
    if (code != ENOSYS && code != EINVAL)
      return fail(error, code);
    g_openat2.store(kAbsent);
  }
  // O_NOFOLLOW only here: with openat2 it would turn a link in the last
  // place into ENOTDIR instead of the ELOOP every other link gives.
  return open_piece_by_piece(folder_fd, pieces, flags | O_NOFOLLOW, mode, error);
}

UniqueFd make_folders_beneath(int folder_fd, std::string_view relative, unsigned mode, int* error,
                              BeneathResolver resolver) {
  constexpr int kFolderFlags = O_PATH | O_DIRECTORY;
  std::vector<std::string_view> pieces;
  if (!split_pieces(relative, &pieces))
    return fail(error, EXDEV);
  UniqueFd current(::openat(folder_fd, ".", kFolderFlags | O_CLOEXEC));
  if (!current.valid())
    return fail(error, errno);
  if (pieces.empty())
    return succeed(error, std::move(current));
  // Usually the folders are there already: one call opens them all.
  int code = 0;
  UniqueFd whole = open_beneath(folder_fd, relative, kFolderFlags, 0, &code, resolver);
  if (whole.valid() || code != ENOENT)
    return whole.valid() ? succeed(error, std::move(whole)) : fail(error, code);
  for (std::string_view piece : pieces) {
    const std::string name(piece);
    // mkdirat never follows a link in the last place: a link there is EEXIST
    // and the open below refuses it.
    if (::mkdirat(current.get(), name.c_str(), mode) != 0 && errno != EEXIST)
      return fail(error, errno);
    current = open_beneath(current.get(), name, kFolderFlags, 0, &code, resolver);
    if (!current.valid())
      return fail(error, code);
  }
  return succeed(error, std::move(current));
}

UniqueFd create_file_beneath(int folder_fd, std::string_view relative, unsigned folder_mode, unsigned file_mode,
                             int* error, BeneathResolver resolver) {
  std::vector<std::string_view> pieces;
  if (!split_pieces(relative, &pieces))
    return fail(error, EXDEV);
  if (pieces.empty())
    return fail(error, EINVAL);
  UniqueFd folder =
      make_folders_beneath(folder_fd, join_pieces(pieces, pieces.size() - 1), folder_mode, error, resolver);
  if (!folder.valid())
    return folder;
  return open_beneath(folder.get(), pieces.back(), O_WRONLY | O_CREAT | O_EXCL, file_mode, error, resolver);
}

UniqueFd create_new_file(const std::string& path, unsigned mode, int* error) {
  return create_new_file_in_folder(path, mode, error).file;
}

NewFile create_new_file_in_folder(const std::string& path, unsigned mode, int* error) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".")
                             : slash == 0               ? std::string("/")
                                                        : path.substr(0, slash);
  NewFile made;
  made.name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (made.name.empty() || made.name == "." || made.name == "..") {
    fail(error, path.empty() ? ENOENT : EISDIR);
    return {};
  }
  made.folder = UniqueFd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!made.folder.valid()) {
    fail(error, errno);
    return {};
  }
  made.file = open_beneath(made.folder.get(), made.name, O_WRONLY | O_CREAT | O_EXCL, mode, error);
  return made.file.valid() ? std::move(made) : NewFile{};
}

int NewFile::rename_to(const std::string& new_name) {
  if (!folder.valid() || name.empty())
    return EBADF;
  if (::renameat2(folder.get(), name.c_str(), folder.get(), new_name.c_str(), RENAME_NOREPLACE) != 0)
    return errno;
  name = new_name;
  return 0;
}

int NewFile::discard() {
  file.reset();
  if (!folder.valid() || name.empty())
    return EBADF;
  const int error = ::unlinkat(folder.get(), name.c_str(), 0) == 0 ? 0 : errno;
  folder.reset();
  return error;
}

std::string path_through_descriptor(int folder_fd, std::string_view name) {
  std::string path = "/proc/self/fd/" + std::to_string(folder_fd);
  if (!name.empty()) {
    path += '/';
    path += name;
  }
  return path;
}

bool remove_beneath(int folder_fd, std::string relative, bool folder) {
  if (folder && !relative.empty() && relative.back() == '/')
    relative.pop_back();
  const size_t slash = relative.rfind('/');
  UniqueFd parent_holder;
  int parent = folder_fd;
  if (slash != std::string::npos) {
    int error = 0;
    parent_holder = open_beneath(folder_fd, relative.substr(0, slash), O_RDONLY | O_DIRECTORY, 0, &error);
    if (!parent_holder.valid())
      return error == ENOENT;
    parent = parent_holder.get();
  }
  const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
  struct stat st {};
  if (fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT;
  // A listed file that became a folder is not the file that was there.
  if (!folder && S_ISDIR(st.st_mode))
    return false;
  const int flags = folder && S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0;
  if (unlinkat(parent, name.c_str(), flags) == 0 || errno == ENOENT)
    return true;
  return flags == AT_REMOVEDIR && (errno == ENOTEMPTY || errno == EEXIST);  // kept for what else is in it
}

bool exists_beneath(int folder_fd, std::string relative) {
  if (!relative.empty() && relative.back() == '/')
    relative.pop_back();
  int error = 0;
  return open_beneath(folder_fd, relative, O_PATH, 0, &error).valid();
}

UniqueFd open_folder_beneath(int folder_fd, std::string_view relative, int* error) {
  return open_beneath(folder_fd, relative, O_RDONLY | O_DIRECTORY, 0, error);
}

UniqueFd open_file_beneath(int folder_fd, std::string_view relative, int* error) {
  return open_beneath(folder_fd, relative, O_RDONLY, 0, error);
}

Status rename_in_folder(int folder_fd, const std::string& from, const std::string& to) {
  if (::renameat(folder_fd, from.c_str(), folder_fd, to.c_str()) == 0)
    return {};
  const int number = errno;
  return Error{ErrorKind::io, "cannot rename " + from + " to " + to + ": " + std::strerror(number), number};
}

namespace {

Result<UniqueFd> open_folder_with(const std::string& path, int flags) {
  UniqueFd fd(::open(path.c_str(), flags | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) {
    const int number = errno;
    return Error{number == ENOENT ? ErrorKind::not_found : ErrorKind::io,
                 "cannot open the folder " + path + ": " + std::strerror(number), number};
  }
  return fd;
}

}  // namespace

Result<UniqueFd> open_folder(const std::string& path, bool follow_link) {
  return open_folder_with(path, O_RDONLY | (follow_link ? 0 : O_NOFOLLOW));
}

Result<UniqueFd> open_folder_to_resolve(const std::string& path) { return open_folder_with(path, O_PATH); }

}  // namespace vq::platform
