// The deep scan's collectors of file-system metadata: FAT directory sectors,
// NTFS FILE records and exFAT directory entry sets met anywhere on the
// medium. The driver tests each sector and hands what passes to the
// collector of its kind, made on first use; at the end of the scan each
// collector links and reports what it gathered, and afterwards it recovers
// and describes the items it reported (record origins 1 FAT, 2 NTFS,
// 3 exFAT).
//
// Everything runs on the thread of the deep scan or of the recovery; a
// collector belongs to one driver and lives as long as its volume.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>

#include "engine/core/records.h"

namespace kr {

class recover_impl;

inline constexpr uint8_t kOriginFatCollector = 1;
inline constexpr uint8_t kOriginNtfsCollector = 2;
inline constexpr uint8_t kOriginExfatCollector = 3;

// One sector handed to a collector.
struct deep_sector {
  // The sector and what follows it in the same read (never beyond).
  std::span<const uint8_t> bytes;
  uint32_t sector_bytes = 0;
  uint64_t offset = 0;        // absolute byte offset of the sector
  uint64_t chunk_offset = 0;  // absolute byte offset of the read it came in
  // FAT: the previous directory sector taken lies right before this one.
  bool follows_directory_sector = false;
};

// The files the deep scan carved, by name; the driver's, alive as long as
// its collectors.
using carved_file_map = std::multimap<name_ptr, std::shared_ptr<tagFileInfo>, logical_name_less>;

class deep_collector {
 public:
  virtual ~deep_collector() = default;
  // True when the sector was taken as metadata; a FAT sector that is not
  // goes on to content identification.
  virtual bool take_sector(const deep_sector& sector) = 0;
  // Told once, right after the collector is made: the files carved by the
  // scan, complete when finish() runs. A collector may estimate where
  // clusters lie from them.
  virtual void use_carved_files(const carved_file_map* /*carved*/) {}
  // The end of the scan: links and reports what was gathered.
  virtual void finish() = 0;
  // Writes an item this collector reported to the open destination.
  virtual bool recover_file(tagFileInfo& item, int destination, int* error) = 0;
  // Appends the item's extents to the JSON text the driver started.
  virtual void extents_json(const tagFileInfo& item, std::string* out) = 0;
};

// The collectors of each kind for a volume; a kind without one (null) has its
// sectors passed over (FILE records, exFAT sectors) or read as content (FAT
// directory sectors). Each is defined beside its file system.
std::unique_ptr<deep_collector> make_fat_sector_collector(recover_impl& volume);
std::unique_ptr<deep_collector> make_ntfs_sector_collector(recover_impl& volume);
std::unique_ptr<deep_collector> make_exfat_sector_collector(recover_impl& volume);

}  // namespace kr
