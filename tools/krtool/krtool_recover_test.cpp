// krtool recover on images whose items claim more than they hold: it never
// fills the destination's disk, and an item that fails leaves no file.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/fat/fat_image_test_support.h"
#include "engine/testing/fixtures.h"
#include "engine/testing/test_volume.h"
#include "tools/krtool/krtool_run_test_support.h"

namespace krtool {
namespace {

using kr::testing::temp_dir;
using kr::testing::TestDir;

constexpr uint64_t kMiB = uint64_t{1} << 20;

// A raw image of `image_bytes` (sparse) holding two lost FAT folders: the
// first, "." at cluster 10, lists `files` entries of `claimed` bytes each,
// all from cluster 14; the second, "." at cluster 12, places the clusters
// (2048 bytes each, cluster 14 at 0x3000).
std::string overlapping_claims_image(const std::string& name, uint64_t image_bytes, int files, uint32_t claimed) {
  std::vector<uint8_t> bytes(0x4000, 0);
  TestDir first(bytes.data() + 0x1000);
  first.entry(".          ", 0x10, 10, 0);
  first.entry("..         ", 0x10, 0, 0);
  for (int i = 0; i < files; ++i) {
    std::string name11 = "CLAIM" + std::to_string(i);
    name11.resize(8, ' ');
    first.entry((name11 + "BIN").c_str(), 0x20, 14, claimed);
  }
  TestDir second(bytes.data() + 0x2000);
  second.entry(".          ", 0x10, 12, 0);
  second.entry("..         ", 0x10, 0, 0);
  std::memset(bytes.data() + 0x3000, 'x', 0x1000);
  const std::string path = kr::testing::write_temp_file(name, std::string(bytes.begin(), bytes.end()));
  std::filesystem::resize_file(path, image_bytes);
  return path;
}

// The regular files below `folder`, as paths relative to it.
std::vector<std::string> files_below(const std::string& folder) {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    if (e.is_regular_file())
      files.push_back(std::filesystem::relative(e.path(), folder).string());
  }
  return files;
}

// A tmpfs of `bytes` mounted on a fresh folder for the test's lifetime.
class ScopedTmpfs {
 public:
  explicit ScopedTmpfs(uint64_t bytes) : path_(temp_dir() + "/tmpfs") {
    ::mkdir(path_.c_str(), 0700);
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
      why_not_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
  }
  ~ScopedTmpfs() {
    if (why_not_.empty())
      ::umount2(path_.c_str(), MNT_DETACH);
  }
  const std::string& path() const { return path_; }
  const std::string& why_not() const { return why_not_; }

 private:
  std::string path_;
  std::string why_not_;
};

// Four items of 30 MiB each on a 304 MiB disk that must keep 256 MiB free:
// the first comes back, the second meets the reserve, and it and the rest
// fail with "the destination is full"; the second's bytes so far stay under
// its partial name, and the reserve stays free.
TEST(KrtoolRecover, NeverFillsTheDestination) {
  ScopedTmpfs disk(304 * kMiB);
  if (!disk.why_not().empty())
    GTEST_SKIP() << disk.why_not();
  ::unsetenv("VQ_DESTINATION_RESERVE");  // the real reserve, not the tests' none
  const std::string image = overlapping_claims_image("claims.img", 40 * kMiB, 4, 30 * kMiB);
  const std::string out = disk.path() + "/out";
  int status = -1;
  const std::string printed = run("recover '" + image + "' --raw --out '" + out + "'", &status);
  EXPECT_EQ(status, 1) << printed;
  EXPECT_NE(printed.find("krtool: the destination is full"), std::string::npos) << printed;
  bool summarised = false;
  int failed_lines = 0;
  for (const Json::Value& line : json_lines(printed)) {
    if (line.isMember("failed_item")) {
      ++failed_lines;
      EXPECT_EQ(line["error"].asString(), "the destination is full");
    }
    if (line.isMember("recovered")) {
      summarised = true;
      EXPECT_EQ(line["recovered"].asUInt64(), 1u);
      EXPECT_EQ(line["failed"].asUInt64(), 3u);
      EXPECT_EQ(line["error"].asString(), "the destination is full");
    }
  }
  EXPECT_TRUE(summarised) << printed;
  EXPECT_EQ(failed_lines, 3);
  std::vector<std::string> whole, partial;
  for (const std::string& file : files_below(out))
    (file.ends_with(".partial") ? partial : whole).push_back(file);
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(std::filesystem::file_size(out + "/" + whole[0]), 30 * kMiB);
  ASSERT_EQ(partial.size(), 1u);
  EXPECT_LT(std::filesystem::file_size(out + "/" + partial[0]), 30 * kMiB);
  struct statvfs space {};
  ASSERT_EQ(::statvfs(out.c_str(), &space), 0);
  EXPECT_GE(uint64_t{space.f_bavail} * space.f_frsize, 256 * kMiB);
}

// Five items claiming 4 GiB - 1 each in a 32 KiB image: every one fails
// before a byte is written, and none leaves a file.
TEST(KrtoolRecover, AFailedItemLeavesNoFile) {
  const std::string image = overlapping_claims_image("short.img", 32 * 1024, 5, 0xFFFFFFFF);
  const std::string out = temp_dir() + "/short-out";
  int status = -1;
  const std::string printed = run("recover '" + image + "' --raw --out '" + out + "'", &status);
  EXPECT_EQ(status, 1) << printed;
  EXPECT_NE(printed.find("\"recovered\":0,\"failed\":5"), std::string::npos) << printed;
  EXPECT_EQ(files_below(out), std::vector<std::string>{}) << printed;
}

}  // namespace
}  // namespace krtool
