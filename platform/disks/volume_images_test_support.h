// Volume signatures for tests, written into image files: the boot sectors
// mkfs.fat writes for a 20 MiB FAT16 and a 40 MiB FAT32 volume, and the
// BitLocker header with its metadata block. Partition tables come from
// platform/device/partition_table_test_util.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/device/partition_table_test_util.h"

namespace vq::disks::testing {

using device::testing::put_le;
using device::testing::write_bytes;

inline constexpr uint64_t kMiB = 1 << 20;
inline constexpr uint64_t kFat16Bytes = 20 * kMiB;
inline constexpr uint64_t kFat32Bytes = 40 * kMiB;

inline std::vector<uint8_t> fat_boot_sector(bool fat32, uint32_t serial, const std::string& label) {
  std::vector<uint8_t> s(512, 0);
  s[0] = 0xEB;
  s[1] = fat32 ? 0x58 : 0x3C;
  s[2] = 0x90;
  const std::string oem = "mkfs.fat";
  std::copy(oem.begin(), oem.end(), s.begin() + 3);
  put_le(s, 11, 512, 2);
  s[16] = 2;     // FATs
  s[21] = 0xF8;  // fixed disk
  put_le(s, 24, 32, 2);
  const size_t tail = fat32 ? 64 : 36;  // drive number, signature, serial, label, type
  if (fat32) {
    s[13] = 1;
    put_le(s, 14, 32, 2);
    put_le(s, 26, 8, 2);
    put_le(s, 32, kFat32Bytes / 512, 4);
    put_le(s, 36, 630, 4);
    put_le(s, 44, 2, 4);  // root cluster
    put_le(s, 48, 1, 2);  // FSInfo
    put_le(s, 50, 6, 2);  // backup boot sector
  } else {
    s[13] = 4;
    put_le(s, 14, 4, 2);
    put_le(s, 17, 512, 2);
    put_le(s, 19, kFat16Bytes / 512, 2);
    put_le(s, 22, 40, 2);
    put_le(s, 26, 4, 2);
  }
  s[tail] = 0x80;
  s[tail + 2] = 0x29;
  put_le(s, tail + 3, serial, 4);
  std::string padded = (label + "           ").substr(0, 11);
  std::copy(padded.begin(), padded.end(), s.begin() + static_cast<std::ptrdiff_t>(tail + 7));
  const std::string type = fat32 ? "FAT32   " : "FAT16   ";
  std::copy(type.begin(), type.end(), s.begin() + static_cast<std::ptrdiff_t>(tail + 18));
  s[510] = 0x55;
  s[511] = 0xAA;
  return s;
}

// The header of a BitLocker volume of the later format, its metadata
// block 64 KiB into the volume.
inline bool write_bitlocker_volume(const std::string& path, uint64_t offset) {
  std::vector<uint8_t> header(512, 0);
  const std::string start = "\xEB\x58\x90-FVE-FS-";
  std::copy(start.begin(), start.end(), header.begin());
  put_le(header, 11, 512, 2);
  put_le(header, 176, 0x10000, 8);
  header[510] = 0x55;
  header[511] = 0xAA;
  std::vector<uint8_t> metadata(64, 0);
  const std::string signature = "-FVE-FS-";
  std::copy(signature.begin(), signature.end(), metadata.begin());
  put_le(metadata, 10, 2, 2);  // version
  return write_bytes(path, offset, header) && write_bytes(path, offset + 0x10000, metadata);
}

}  // namespace vq::disks::testing
