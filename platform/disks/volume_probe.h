// What a volume holds, recognised by its on-disk signature with libblkid:
// a file system (FAT, NTFS, exFAT, ext4, ...), an encrypted volume
// (BitLocker, LUKS) or something else (swap, RAID members).
//
// The bytes read are outside input; libblkid bounds its own reads to the
// range given. Stateless; any thread. The descriptor is only read.
#pragma once

#include <cstdint>
#include <string>

namespace vq::disks {

struct ProbedVolume {
  std::string type;   // libblkid's name: "vfat", "ntfs", "exfat", "BitLocker", ...; empty: nothing recognised
  std::string usage;  // "filesystem", "crypto", "raid", "other"
  std::string uuid;
  std::string label;    // UTF-8
  std::string version;  // "FAT32", "FAT16", ...
};

// Probes `length` bytes at `offset` of what `fd` reads (length 0: up to its
// end). Two signatures that both claim the range give nothing, as a volume
// nobody can tell apart.
ProbedVolume probe_volume(int fd, uint64_t offset, uint64_t length);

}  // namespace vq::disks
