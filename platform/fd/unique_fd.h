// Owns one Linux file descriptor and closes it when it goes out of scope.
// An empty UniqueFd holds -1. Not thread-safe: one owner at a time; the
// descriptor it holds may be used from any thread through get().
#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace vq::platform {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Hands the descriptor to a caller that closes it itself.
  int release() { return std::exchange(fd_, -1); }
  void reset() {
    if (fd_ >= 0)
      ::close(fd_);
    fd_ = -1;
  }
  // Closes now and says how it went: 0, or the error number of a close that
  // failed (a written file whose last data did not reach the disk).
  int close() {
    if (fd_ < 0)
      return 0;
    int result = ::close(std::exchange(fd_, -1)) == 0 ? 0 : errno;
    return result;
  }

 private:
  int fd_ = -1;
};

}  // namespace vq::platform
