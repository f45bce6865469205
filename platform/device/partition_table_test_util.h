// Writes partition tables into disk image files, for tests: an MBR with
// primary partitions and an extended one whose chain of boot records holds
// the logical partitions, or a GPT (protective MBR, primary and backup
// headers and entries). Places are in logical sectors ("LBAs") of the size
// given; the image grows to hold what is written.
#pragma once

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vq::device::testing {

struct TableEntry {
  uint64_t first_lba = 0;
  uint64_t lba_count = 0;
  uint8_t mbr_type = 0x07;
};

inline void put_le(std::vector<uint8_t>& bytes, size_t at, uint64_t value, int width) {
  for (int i = 0; i < width; ++i)
    bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

inline bool write_bytes(const std::string& path, uint64_t offset, const std::vector<uint8_t>& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0)
    return false;
  bool ok = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) == static_cast<ssize_t>(bytes.size());
  ::close(fd);
  return ok;
}

// A boot record of `lba_bytes` bytes holding up to four 16-byte entries.
inline std::vector<uint8_t> boot_record(uint32_t lba_bytes, const std::vector<TableEntry>& entries) {
  std::vector<uint8_t> sector(lba_bytes, 0);
  for (size_t i = 0; i < entries.size() && i < 4; ++i) {
    size_t at = 446 + 16 * i;
    put_le(sector, at + 1, 0xFFFFFE, 3);  // CHS places unused
    sector[at + 4] = entries[i].mbr_type;
    put_le(sector, at + 5, 0xFFFFFE, 3);
    put_le(sector, at + 8, entries[i].first_lba, 4);
    put_le(sector, at + 12, entries[i].lba_count, 4);
  }
  sector[510] = 0x55;
  sector[511] = 0xAA;
  return sector;
}

// An MBR with the primaries, and, when `logicals` is not empty, an extended
// partition (type 0x0F) over `extended` whose first boot record sits at its
// start and each further one in the sector before its logical partition.
inline bool write_mbr(const std::string& path, uint32_t lba_bytes, std::vector<TableEntry> primaries,
                      TableEntry extended = {}, const std::vector<TableEntry>& logicals = {}) {
  if (!logicals.empty()) {
    extended.mbr_type = 0x0F;
    primaries.push_back(extended);
  }
  if (!write_bytes(path, 0, boot_record(lba_bytes, primaries)))
    return false;
  for (size_t i = 0; i < logicals.size(); ++i) {
    uint64_t here = i == 0 ? extended.first_lba : logicals[i].first_lba - 1;
    std::vector<TableEntry> entries{{logicals[i].first_lba - here, logicals[i].lba_count, logicals[i].mbr_type}};
    if (i + 1 < logicals.size()) {
      uint64_t next = logicals[i + 1].first_lba - 1;
      uint64_t next_end = logicals[i + 1].first_lba + logicals[i + 1].lba_count;
      entries.push_back({next - extended.first_lba, next_end - next, 0x05});
    }
    if (!write_bytes(path, here * lba_bytes, boot_record(lba_bytes, entries)))
      return false;
  }
  return true;
}

// A GPT of 128 entries for a disk of `disk_lbas` sectors.
inline bool write_gpt(const std::string& path, uint32_t lba_bytes, uint64_t disk_lbas,
                      const std::vector<TableEntry>& partitions) {
  const uint64_t entry_lbas = 128 * 128 / lba_bytes;
  std::vector<uint8_t> entries(128 * 128, 0);
  for (size_t i = 0; i < partitions.size(); ++i) {
    size_t at = 128 * i;
    for (int b = 0; b < 16; ++b) {
      entries[at + b] = static_cast<uint8_t>(0xA0 + b);                 // type: any non-zero GUID
      entries[at + 16 + b] = static_cast<uint8_t>(0x10 * (i + 1) + b);  // unique GUID
    }
    put_le(entries, at + 32, partitions[i].first_lba, 8);
    put_le(entries, at + 40, partitions[i].first_lba + partitions[i].lba_count - 1, 8);
  }
  uint32_t entries_crc = static_cast<uint32_t>(crc32(0, entries.data(), static_cast<uInt>(entries.size())));
  auto header = [&](uint64_t mine, uint64_t other, uint64_t entries_lba) {
    std::vector<uint8_t> h(lba_bytes, 0);
    const char signature[] = "EFI PART";
    for (int b = 0; b < 8; ++b)
      h[b] = static_cast<uint8_t>(signature[b]);
    put_le(h, 8, 0x00010000, 4);
    put_le(h, 12, 92, 4);
    put_le(h, 24, mine, 8);
    put_le(h, 32, other, 8);
    put_le(h, 40, 2 + entry_lbas, 8);
    put_le(h, 48, disk_lbas - 2 - entry_lbas, 8);
    for (int b = 0; b < 16; ++b)
      h[56 + b] = static_cast<uint8_t>(0x5A ^ b);  // disk GUID
    put_le(h, 72, entries_lba, 8);
    put_le(h, 80, 128, 4);
    put_le(h, 84, 128, 4);
    put_le(h, 88, entries_crc, 4);
    put_le(h, 16, crc32(0, h.data(), 92), 4);
    return h;
  };
  const uint64_t last = disk_lbas - 1;
  TableEntry protective{1, std::min<uint64_t>(last, 0xFFFFFFFF), 0xEE};
  return write_bytes(path, 0, boot_record(lba_bytes, {protective})) &&
         write_bytes(path, lba_bytes, header(1, last, 2)) && write_bytes(path, 2ull * lba_bytes, entries) &&
         write_bytes(path, (last - entry_lbas) * lba_bytes, entries) &&
         write_bytes(path, last * lba_bytes, header(last, 1, last - entry_lbas));
}

}  // namespace vq::device::testing
