#include "platform/ipc/shared_memory_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/ipc/object_name.h"

namespace vq::platform {

SharedMemoryFile::~SharedMemoryFile() { release(); }

SharedMemoryFile::SharedMemoryFile(SharedMemoryFile&& other) noexcept
    : fd_(std::move(other.fd_)),
      size_(std::exchange(other.size_, 0)),
      view_(std::exchange(other.view_, nullptr)),
      path_(std::move(other.path_)),
      error_(std::move(other.error_)) {
  other.path_.clear();
}

SharedMemoryFile& SharedMemoryFile::operator=(SharedMemoryFile&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::move(other.fd_);
    size_ = std::exchange(other.size_, 0);
    view_ = std::exchange(other.view_, nullptr);
    path_ = std::move(other.path_);
    other.path_.clear();
    error_ = std::move(other.error_);
  }
  return *this;
}

void SharedMemoryFile::release() {
  if (view_ != nullptr)
    ::munmap(view_, size_);
  view_ = nullptr;
  // The name goes with its creator, unless a newer block has taken it.
  if (!path_.empty() && fd_.valid()) {
    struct stat mine {
    }, named{};
    if (::fstat(fd_.get(), &mine) == 0 && ::lstat(path_.c_str(), &named) == 0 && mine.st_dev == named.st_dev &&
        mine.st_ino == named.st_ino)
      ::unlink(path_.c_str());
  }
  path_.clear();
  fd_.reset();
  size_ = 0;
}

std::string SharedMemoryFile::path_for(std::u16string_view name) { return object_path("shm", name); }

SharedMemoryFile SharedMemoryFile::create(std::u16string_view name, uint32_t size) {
  SharedMemoryFile block;
  if (size == 0 || size > kMaxSize) {
    block.error_ = "size out of range: " + std::to_string(size);
    return block;
  }
  const std::string path = path_for(name);
  if (path.empty()) {
    block.error_ = "no private folder for this name";
    return block;
  }
  std::string temporary = path + ".XXXXXX";
  UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));  // mode 0600
  if (!fd.valid()) {
    block.error_ = std::string("create: ") + std::strerror(errno);
    return block;
  }
  if (::ftruncate(fd.get(), size) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
    block.error_ = std::string("size or name: ") + std::strerror(errno);
    ::unlink(temporary.c_str());
    return block;
  }
  block.fd_ = std::move(fd);
  block.size_ = size;
  block.path_ = path;
  return block;
}

SharedMemoryFile SharedMemoryFile::open(std::u16string_view name, uint32_t max_size) {
  SharedMemoryFile block;
  const std::string path = path_for(name);
  if (path.empty()) {
    block.error_ = "no private folder for this name";
    return block;
  }
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  struct stat st {};
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0) {
    block.error_ = std::string("open: ") + std::strerror(errno);
    return block;
  }
  const uint64_t bound = max_size < kMaxSize ? max_size : kMaxSize;
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_size <= 0 ||
      static_cast<uint64_t>(st.st_size) > bound) {
    block.error_ = "not a block of this user within " + std::to_string(bound) + " bytes";
    return block;
  }
  block.fd_ = std::move(fd);
  block.size_ = static_cast<uint32_t>(st.st_size);
  return block;
}

void* SharedMemoryFile::map() {
  if (view_ != nullptr || !fd_.valid() || size_ == 0)
    return view_;
  void* view = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_.get(), 0);
  if (view == MAP_FAILED) {
    error_ = std::string("map: ") + std::strerror(errno);
    return nullptr;
  }
  view_ = view;
  return view_;
}

}  // namespace vq::platform
