// A disk image attached as a loop device, for tests that need the kernel to
// see a disk: attached with its partitions (added one by one when the
// kernel does not read the image's table itself), detached when the object
// goes. Needs root; Available() says why not when it cannot be had.
#pragma once

#include <fcntl.h>
#include <linux/blkpg.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace vq::disks::testing {

class LoopDevice {
 public:
  struct Partition {
    int number;
    uint64_t offset, length;  // bytes
  };

  // Empty when loop devices can be had here; otherwise the reason.
  static std::string Unavailable() {
    if (::geteuid() != 0)
      return "loop devices need root";
    if (::access("/dev/loop-control", R_OK | W_OK) != 0)
      return std::string("no /dev/loop-control: ") + std::strerror(errno);
    return {};
  }

  LoopDevice(const std::string& image, const std::vector<Partition>& partitions) {
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    const int number = control >= 0 ? ::ioctl(control, LOOP_CTL_GET_FREE) : -1;
    if (control >= 0)
      ::close(control);
    if (number < 0)
      return;
    const std::string device = "/dev/loop" + std::to_string(number);
    const int backing = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
    fd_ = ::open(device.c_str(), O_RDONLY | O_CLOEXEC);
    loop_config config{};
    config.fd = static_cast<uint32_t>(backing);
    config.info.lo_flags = LO_FLAGS_READ_ONLY | LO_FLAGS_PARTSCAN;
    const bool attached = backing >= 0 && fd_ >= 0 && ::ioctl(fd_, LOOP_CONFIGURE, &config) == 0;
    if (backing >= 0)
      ::close(backing);
    if (!attached) {
      if (fd_ >= 0)
        ::close(fd_);
      fd_ = -1;
      return;
    }
    device_ = device;
    // A kernel without the table's format made no partitions: add them.
    for (const Partition& p : partitions) {
      blkpg_partition part{};
      part.start = static_cast<long long>(p.offset);
      part.length = static_cast<long long>(p.length);
      part.pno = p.number;
      blkpg_ioctl_arg arg{};
      arg.op = BLKPG_ADD_PARTITION;
      arg.datalen = sizeof part;
      arg.data = &part;
      ::ioctl(fd_, BLKPG, &arg);  // EBUSY when the kernel made it already
    }
  }
  ~LoopDevice() { Detach(); }
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;

  const std::string& device() const { return device_; }  // empty: not attached
  std::string partition(int number) const { return device_ + "p" + std::to_string(number); }

  // Done when the last descriptor closes: here, before this returns.
  void Detach() {
    if (fd_ < 0)
      return;
    ::ioctl(fd_, LOOP_CLR_FD);
    ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  std::string device_;
};

}  // namespace vq::disks::testing
