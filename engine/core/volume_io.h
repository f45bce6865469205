// Positioned reads on a volume's descriptors and the opening of devices.
//
// Descriptors are Linux file descriptors; 0 stands for "none" as in the
// engine's interface (a real device descriptor is never 0, which stdin holds).
// All reads are positioned (pread), so the three descriptors of a volume and
// the threads using them never disturb each other's position.
#pragma once

#include <cstdint>

#include "engine/core/boot_sector.h"

namespace kr {

// Opens the device path for the scan (with the sequential hint) and, when the
// out pointers are given, for recovery and preview. Returns the scan
// descriptor, or 0 with nothing left open.
int open_volume_fds(const char16_t* device_path, int* recovery_out, int* preview_out);

// 4096 when the device reports 4096-byte sectors, else 512; 0 for descriptor 0.
uint16_t probe_sector_size(int fd);

// Reads up to `count` bytes at `offset`; the number read (0 on any failure or
// for a null descriptor or buffer).
int64_t read_at(int fd, void* buffer, uint64_t offset, uint32_t count);

// Reads one sector of `sector_size` bytes at `offset` and keeps its first 512
// bytes; true only when the whole sector was read.
bool read_sector_at(int fd, uint8_t* destination, uint64_t offset, uint16_t sector_size);

// Absolute byte offset of an exFAT cluster; 0 for a missing boot sector or a
// cluster below 2, or when the arithmetic would overflow.
uint64_t exfat_cluster_offset(const _boot_sector* boot, uint64_t cluster, uint64_t volume_start);

// Reads `length` bytes of the exFAT FAT.
bool exfat_read_fat(int fd, const _boot_sector* boot, uint64_t volume_start, void* buffer, uint32_t length);

// Duplicates a descriptor; 0 when that fails.
int dup_descriptor(int fd);
void close_descriptor(int* fd);

}  // namespace kr
