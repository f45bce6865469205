#include "platform/device/device_io.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

namespace vq::device {
namespace {

class DeviceIo : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir_template[] = "/tmp/vq-device-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    dir_ = dir_template;
    path_ = dir_ + "/image.img";
    std::ofstream out(path_, std::ios::binary);
    for (int i = 0; i < 3000; ++i)
      out.put(static_cast<char>(i % 251));
  }
  void TearDown() override {
    unsetenv("VQ_DEVICE_MAP");
    std::remove(path_.c_str());
    rmdir(dir_.c_str());
  }
  std::string dir_, path_;
};

TEST_F(DeviceIo, ReadsAtOffsetsIncludingZeroAndShortAtTheEnd) {
  vq::platform::UniqueFd file = open_path(path_, true);
  int fd = file.get();
  ASSERT_GE(fd, 0);
  std::vector<unsigned char> buf(512);
  EXPECT_EQ(read_at(fd, buf.data(), 0, 512), 512);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[511], 511 % 251);
  EXPECT_EQ(read_at(fd, buf.data(), 2900, 512), 100);
  EXPECT_EQ(buf[0], 2900 % 251);
  EXPECT_EQ(read_at(fd, buf.data(), 5000, 512), 0);
  EXPECT_EQ(read_at(fd, buf.data(), uint64_t{1} << 63, 512), -1);
  EXPECT_EQ(device_bytes(fd), 3000u);
}

TEST_F(DeviceIo, SectorSizeComesFromTheMapOverride) {
  vq::platform::UniqueFd file = open_path(path_, false);
  int fd = file.get();
  ASSERT_GE(fd, 0);
  EXPECT_EQ(sector_size(fd), 512);
  setenv("VQ_DEVICE_MAP", ("PhysicalDrive0=" + path_ + ",sector=4096").c_str(), 1);
  EXPECT_EQ(sector_size(fd), 4096);
  int dup_fd = dup(fd);  // duplicates name the same file
  EXPECT_EQ(sector_size(dup_fd), 4096);
  close(dup_fd);
}

TEST_F(DeviceIo, OpensMappedDeviceNames) {
  setenv("VQ_DEVICE_MAP", ("E=" + path_).c_str(), 1);
  EXPECT_TRUE(open_device(u"\\\\.\\E:", true).valid());
  EXPECT_FALSE(open_device(u"\\\\.\\F:", true).valid());
}

}  // namespace
}  // namespace vq::device
