// Damaged media: each fixture volume is scanned, queried and recovered from
// again and again with metadata bytes overwritten by a fixed-seed generator.
// Nothing may crash, hang or read outside its buffers (the sanitizers watch);
// what the engine reports is not checked here.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <random>

#include "engine/core/volume_handle.h"
#include "engine/testing/fake_host.h"
#include "engine/testing/fixtures.h"

namespace kr {
namespace {

// Sectors worth damaging: the volume's start (boot sector, FATs, root
// directory) and every NTFS FILE or index block anywhere.
std::vector<uint64_t> metadata_sectors(int fd, uint64_t bytes) {
  std::vector<uint64_t> sectors;
  for (uint64_t s = 0; s < std::min<uint64_t>(bytes, 2 << 20) / 512; ++s)
    sectors.push_back(s);
  char head[4];
  for (uint64_t s = 0; s < bytes / 512; s += 2) {
    if (pread(fd, head, 4, static_cast<off_t>(s * 512)) == 4 &&
        (std::string(head, 4) == "FILE" || std::string(head, 4) == "INDX")) {
      for (uint64_t k = 0; k < 8; ++k)
        sectors.push_back(s + k);
    }
  }
  return sectors;
}

struct Patch {
  uint64_t offset;
  std::string original;
};

void exercise(testing::FakeHost& host, volume_handle* h, const std::string& out_dir, int round) {
  testing::TestController ctl;
  ctl.cancel_after_polls = 2000000;  // a hang shows as a stop, not a stuck test
  host.api.start_scan(h, u"C:\\", true, &ctl, &ctl);
  int recovered = 0;
  for (const testing::Record& r : host.records) {
    if (r.operation != data_insert_file)
      continue;
    char16_t path[512];
    host.api.item_path(h, r.context, path, 512);
    char json[256];
    host.api.item_extents_json(h, r.context, json, sizeof json);
    if (recovered < 8 && host.api.item_size(r.context) < (1 << 20)) {
      std::string dest = out_dir + "/r" + std::to_string(round) + "_" + std::to_string(recovered++);
      std::u16string wide(dest.begin(), dest.end());
      host.api.recover_item(h, r.context, wide.c_str());
      std::remove(dest.c_str());
    }
  }
}

class DamagedMedia : public ::testing::TestWithParam<const char*> {};

TEST_P(DamagedMedia, ScansQueriesAndRecoveriesSurvive) {
  std::string image = testing::fixture_image(GetParam());
  ASSERT_FALSE(image.empty());
  std::string copy = testing::temp_dir() + "/damaged.img";
  ASSERT_EQ(std::system(("cp '" + image + "' '" + copy + "'").c_str()), 0);
  int fd = open(copy.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  uint64_t bytes = static_cast<uint64_t>(lseek(fd, 0, SEEK_END));
  std::vector<uint64_t> sectors = metadata_sectors(fd, bytes);
  ASSERT_FALSE(sectors.empty());
  std::string out_dir = testing::temp_dir();
  std::mt19937_64 random(20261214);
  testing::FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  host.deep_scan_answer = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    // A few bytes, then a few 32-bit values (large numbers reach the
    // overflow paths), in sectors chosen at random.
    std::vector<Patch> patches;
    for (int k = 0; k < 24; ++k) {
      uint64_t sector = sectors[random() % sectors.size()];
      uint64_t offset = sector * 512 + random() % 508;
      size_t width = k % 3 == 0 ? 4 : 1;
      Patch p{offset, std::string(width, '\0')};
      ASSERT_EQ(pread(fd, p.original.data(), width, static_cast<off_t>(offset)), static_cast<ssize_t>(width));
      uint32_t value = k % 6 == 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(random());
      ASSERT_EQ(pwrite(fd, &value, width, static_cast<off_t>(offset)), static_cast<ssize_t>(width));
      patches.push_back(std::move(p));
    }
    for (bool whole_volume : {true, false}) {
      host.clear();
      uint64_t start = 0;
      testing::TestController open_ctl;
      volume_handle* h = host.api.open_descriptor(fd, fd, fd, &start, whole_volume ? 0 : bytes, &open_ctl);
      if (h) {
        exercise(host, h, out_dir, round);
        host.api.close_volume(h);
      }
    }
    for (auto it = patches.rbegin(); it != patches.rend(); ++it)
      ASSERT_EQ(pwrite(fd, it->original.data(), it->original.size(), static_cast<off_t>(it->offset)),
                static_cast<ssize_t>(it->original.size()));
  }
  close(fd);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DamagedMedia,
                         ::testing::Values("ntfs/rec4k", "fat/fat16", "fat/fat32", "exfat/basic"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (c == '/' || c == '-')
                               c = '_';
                           return name;
                         });

}  // namespace
}  // namespace kr
