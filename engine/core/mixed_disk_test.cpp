// A disk region holding volumes of every file system, with gaps between
// them: repeated opens find each volume where it lies, and the unallocated end
// as a raw region.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "engine/core/volume_handle.h"
#include "engine/testing/fake_host.h"
#include "engine/testing/fixtures.h"

namespace kr {
namespace {

// Copies `image` into `disk` at `offset`.
void place(const std::string& image, std::fstream& disk, uint64_t offset) {
  std::ifstream in(image, std::ios::binary);
  ASSERT_TRUE(in) << image;
  disk.seekp(static_cast<std::streamoff>(offset));
  disk << in.rdbuf();
}

TEST(MixedDisk, EveryVolumeIsFoundInTurn) {
  testing::FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  constexpr uint64_t MiB = 1 << 20;
  struct Volume {
    const char* fixture;
    uint64_t offset;
    int kind;
  } volumes[] = {
      {"fat/fat16", 1 * MiB, fs_kind_fat16},
      {"ntfs/basic", 20 * MiB, fs_kind_ntfs},
      {"exfat/basic", 90 * MiB, fs_kind_exfat},
      {"fat/fat32", 100 * MiB, fs_kind_fat32},
  };
  const uint64_t disk_bytes = 150 * MiB;
  std::string path = testing::temp_dir() + "/mixed.img";
  {
    std::fstream disk(path, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
    for (const Volume& v : volumes)
      place(testing::fixture_image(v.fixture), disk, v.offset);
    disk.seekp(static_cast<std::streamoff>(disk_bytes - 1));
    disk.put('\0');
  }
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  testing::TestController ctl;
  std::vector<std::pair<int, uint64_t>> found;  // kind, start
  uint64_t start = 0;
  while (start < disk_bytes) {
    uint64_t before = start;
    volume_handle* h = host.api.open_descriptor(fd, fd, fd, &start, disk_bytes, &ctl);
    if (h) {
      found.emplace_back(host.api.fs_kind(h), host.api.volume_start(h));
      host.api.close_volume(h);
    }
    if (start <= before)
      break;
  }
  close(fd);
  // A gap before a volume is stepped over by the search; only the end of the
  // region, where nothing follows, becomes a raw region.
  std::vector<std::pair<int, uint64_t>> expected;
  for (const Volume& v : volumes)
    expected.emplace_back(v.kind, v.offset);
  expected.emplace_back(fs_kind_none, 0);
  ASSERT_EQ(found.size(), expected.size());
  for (size_t i = 0; i < found.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(found[i].first, expected[i].first);
    if (expected[i].first != fs_kind_none) {
      EXPECT_EQ(found[i].second, expected[i].second);
    }
  }
}

}  // namespace
}  // namespace kr
