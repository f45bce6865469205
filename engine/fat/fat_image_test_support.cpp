#include "engine/fat/fat_image_test_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "engine/core/le.h"
#include "engine/testing/fixtures.h"

namespace kr::testing {

fat_dir_entry& TestDir::entry(const char* name11, uint8_t attributes, uint32_t first_cluster, uint32_t size) {
  auto& e = *reinterpret_cast<fat_dir_entry*>(slot());
  std::memcpy(e.name, name11, 11);
  e.attributes = attributes;
  e.first_cluster_high.set(static_cast<uint16_t>(first_cluster >> 16));
  e.first_cluster_low.set(static_cast<uint16_t>(first_cluster));
  e.size.set(size);
  e.write_date.set(0x4A21);  // 2017/01/01
  e.write_time.set(0x7BFD);
  return e;
}

fat_dir_entry& TestDir::long_entry(const std::u16string& name, const char* name11, uint8_t attributes,
                                   uint32_t first_cluster, uint32_t size) {
  size_t parts = (name.size() + 12) / 13;
  static const int kOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
  for (size_t p = parts; p-- > 0;) {
    uint8_t* e = slot();
    std::memset(e, 0, 32);
    e[0] = static_cast<uint8_t>((p + 1) | (p + 1 == parts ? 0x40 : 0));
    e[11] = kFatAttrLongName;
    for (int i = 0; i < 13; ++i) {
      size_t at = p * 13 + i;
      uint16_t c = at < name.size() ? name[at] : at == name.size() ? 0 : 0xFFFF;
      store_le16(e + kOffsets[i], c);
    }
  }
  return entry(name11, attributes, first_cluster, size);
}

TestFatImage::TestFatImage(int kind, uint32_t total_sectors, uint32_t sectors_per_cluster, uint16_t root_entries)
    : kind_(kind), spc_(sectors_per_cluster), reserved_(kind == 3 ? 32 : 1) {
  uint32_t root_sectors = kind == 3 ? 0 : (root_entries * 32u + bps_ - 1) / bps_;
  uint32_t entry_bytes = kind == 3 ? 4 : 2;
  // Grow the FAT until it covers every cluster it leaves room for.
  do {
    ++fat_sectors_;
    data_start_ = reserved_ + 2u * fat_sectors_ + root_sectors;
    cluster_count_ = (total_sectors - data_start_) / spc_;
  } while (uint64_t{fat_sectors_} * bps_ / entry_bytes < cluster_count_ + 2);
  bytes_.assign(uint64_t{total_sectors} * bps_, 0);
  uint8_t* b = bytes_.data();
  b[0] = 0xEB;
  b[1] = 0x3C;
  b[2] = 0x90;
  std::memcpy(b + 3, "MSWIN4.1", 8);
  store_le16(b + 11, static_cast<uint16_t>(bps_));
  b[13] = static_cast<uint8_t>(spc_);
  store_le16(b + 14, static_cast<uint16_t>(reserved_));
  b[16] = 2;
  b[21] = 0xF8;
  if (kind == 3) {
    store_le32(b + 32, total_sectors);
    store_le32(b + 36, fat_sectors_);
    store_le32(b + 44, 2);
    std::memcpy(b + 82, "FAT32   ", 8);
  } else {
    store_le16(b + 17, root_entries);
    if (total_sectors < 65536)
      store_le16(b + 19, static_cast<uint16_t>(total_sectors));
    else
      store_le32(b + 32, total_sectors);
    store_le16(b + 22, static_cast<uint16_t>(fat_sectors_));
    std::memcpy(b + 54, "FAT16   ", 8);
  }
  store_le16(b + 510, 0xAA55);
  link(0, kind == 3 ? 0x0FFFFFF8 : 0xFFF8);
  link(1, end_mark());
  if (kind == 3)
    link(2, end_mark());  // the root directory
}

uint64_t TestFatImage::cluster_offset(uint32_t cluster) const {
  return (data_start_ + uint64_t{cluster - 2} * spc_) * bps_;
}

TestDir TestFatImage::root() { return TestDir(bytes_.data() + root_offset()); }

uint64_t TestFatImage::root_offset() const {
  return kind_ == 3 ? cluster_offset(2) : (reserved_ + 2u * uint64_t{fat_sectors_}) * bps_;
}

void TestFatImage::link(uint32_t cluster, uint32_t value) {
  for (uint32_t copy = 0; copy < 2; ++copy) {
    uint8_t* fat = bytes_.data() + (reserved_ + copy * fat_sectors_) * bps_;
    if (kind_ == 3)
      store_le32(fat + 4 * cluster, value);
    else
      store_le16(fat + 2 * cluster, static_cast<uint16_t>(value));
  }
}

void TestFatImage::chain(const std::vector<uint32_t>& clusters) {
  for (size_t i = 0; i < clusters.size(); ++i)
    link(clusters[i], i + 1 < clusters.size() ? clusters[i + 1] : end_mark());
}

std::string TestFatImage::write(const std::string& name) const {
  std::string path = temp_dir() + "/" + name;
  int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
  if (fd < 0)
    return {};
  const size_t block = 4096;
  static const uint8_t zeros[block] = {};
  for (size_t at = 0; at < bytes_.size(); at += block) {
    size_t n = std::min(block, bytes_.size() - at);
    if (std::memcmp(bytes_.data() + at, zeros, n) != 0 &&
        pwrite(fd, bytes_.data() + at, n, static_cast<off_t>(at)) != static_cast<ssize_t>(n)) {
      ::close(fd);
      return {};
    }
  }
  bool ok = ftruncate(fd, static_cast<off_t>(bytes_.size())) == 0;
  ::close(fd);
  return ok ? path : std::string();
}

}  // namespace kr::testing
