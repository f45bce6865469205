#include "engine/core/volume_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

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

}  // namespace
}  // namespace kr
