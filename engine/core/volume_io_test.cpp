#include "engine/core/volume_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/testing/fake_host.h"
#include "engine/testing/test_volume.h"

namespace kr {
namespace {

TEST(VolumeIo, SectorReadsHappenAtTheOffsetAndNeedTheWholeSector) {
  std::string image(8192, '\0');
  for (size_t i = 0; i < image.size(); ++i)
    image[i] = static_cast<char>(i / 512 + 1);  // each sector holds its number + 1
  int fd = open(testing::write_temp_file("sectors.img", image).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  uint8_t sector[512];
  struct Case {
    const char* name;
    uint64_t offset;
    uint16_t sector_size;
    bool ok;
    uint8_t first_byte;
  } cases[] = {
      {"offset 0 is the start of the device", 0, 512, true, 1},
      {"later sector", 1024, 512, true, 3},
      {"4096-byte sector keeps its first 512 bytes", 4096, 4096, true, 9},
      {"short at the end", 8000, 512, false, 0},
      {"4096-byte sector short at the end", 6144, 4096, false, 0},
      {"beyond the end", 1 << 20, 512, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(pread(fd, sector, 1, 3072), 1);  // the descriptor's state does not matter
    EXPECT_EQ(read_sector_at(fd, sector, c.offset, c.sector_size), c.ok);
    if (c.ok) {
      EXPECT_EQ(sector[0], c.first_byte);
    }
  }
  EXPECT_FALSE(read_sector_at(0, sector, 0, 512));
  EXPECT_FALSE(read_sector_at(fd, nullptr, 0, 512));
  EXPECT_EQ(read_at(fd, sector, 8100, 512), 92);
  EXPECT_EQ(read_at(fd, nullptr, 0, 512), 0);
  EXPECT_EQ(probe_sector_size(0), 0);
  EXPECT_EQ(probe_sector_size(fd), 512);
  close(fd);
}

// A retried read tells the host how many sectors it could not get: here
// those past the device's end, and none when everything was there.
TEST(VolumeIo, RetriedReadsTellTheHostHowManySectorsCouldNotBeRead) {
  testing::FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  int fd = open(testing::write_temp_file("short.img", std::string(4096, 'x')).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const positioned_read read = [fd](uint8_t* to, uint64_t at, uint32_t count) { return read_at(fd, to, at, count); };
  std::vector<uint8_t> buffer(8192);
  std::vector<bool> readable;
  const auto unreadable = [&host] {
    float sectors = 0;
    for (const testing::Event& e : host.events)
      sectors += e.kind == testing::Event::notify && e.code == sectors_unreadable ? e.value : 0;
    return sectors;
  };
  EXPECT_EQ(read_sectors_retrying(read, buffer.data(), 2048, 8192, 512, &readable), 4u);
  EXPECT_EQ(unreadable(), 12.0f);
  host.clear();
  EXPECT_EQ(read_sectors_retrying(read, buffer.data(), 0, 4096, 512, &readable), 8u);
  EXPECT_EQ(unreadable(), 0.0f);
  EXPECT_TRUE(host.stage_events().empty()) << "no stage of a scan";
  close(fd);
}

}  // namespace
}  // namespace kr
