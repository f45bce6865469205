// The deep-scan driver of one volume or raw region (scan_sector). It reads
// every sector the quick scan did not account for (the whole region without
// a sector bitmap), hands FAT and exFAT directory sectors and NTFS FILE
// records to their collectors, and carves the rest by content: a file of a
// recognised kind starts at its signature sector and grows over the
// contiguous unrecognised sectors after it, until another signature, a gap,
// metadata or more than 100000 zero-filled sectors; a ZIP package ends at
// its end record and a PDF after its last "%%EOF" line. Each carved file is
// reported once, when it closes; at the end compound documents and ZIP
// archives get their real kind from more of their bytes.
//
// Made by the volume's deep stage (recover_impl::run_deep_scan) and kept by
// the volume until it closes: the items of the deep scan are recovered and
// described through it. run() goes on the scanning thread; recover_file and
// extents_json on the caller's, never during a run. Reads are positioned
// (pread) on the volume's scan descriptor, so recovering never moves a
// position another step relies on.
//
// Failures: a read buffer that cannot be had ends run() with a no_memory
// error before anything is read (the caller raises host_error 3 and
// deep_scan_abort); a sector that cannot be read is a gap, and the scan goes
// on after it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/records.h"
#include "engine/core/result.h"
#include "engine/deep/carved_record.h"
#include "engine/deep/deep_collectors.h"
#include "engine/deep/frame_chain.h"
#include "engine/deep/pdf_end.h"
#include "engine/deep/zip_end.h"

namespace kr {

class recover_impl;

class scan_sector {
 public:
  // Takes the scan descriptor, start and sector count from the volume (the
  // sectors its device holds, readable_sectors()).
  explicit scan_sector(recover_impl& volume);
  ~scan_sector();
  scan_sector(const scan_sector&) = delete;
  scan_sector& operator=(const scan_sector&) = delete;

  // The whole deep scan, then the end passes (kind refinement, the
  // collectors' finish). The end passes run after a stop too: the files
  // carved so far keep honest kinds. Each refinement reads at most
  // kRefineLimit bytes of its file, and no more than the file holds, so
  // after a stop they read no more than the scan already did.
  [[nodiscard]] Status run();
  // Writes an item the deep scan reported to a new file `destination`; the
  // error number of a failure goes to *error.
  bool recover_file(tagFileInfo& item, const char16_t* destination, int* error);
  // The item's extents as JSON: "[]" or one object per piece on the device.
  void extents_json(const tagFileInfo& item, std::string* out);

  // Bytes of one read: 131072 sectors, at most 4 MiB.
  static uint64_t read_buffer_bytes(uint16_t sector_bytes);
  // Bytes of a carved container looked at to refine its kind, at most.
  static constexpr uint64_t kRefineLimit = uint64_t{32} << 20;
  // More zero-filled sectors than this since the last reset end a carved file.
  static constexpr uint64_t kZeroSectorLimit = 100000;

 private:
  using carved_ptr = std::shared_ptr<tagUnknownFormatFileInfoEx>;

  bool stop_requested() const;
  // Reads all of `bytes` at an absolute offset of the scan descriptor.
  bool read_exactly(uint64_t offset, uint8_t* out, uint32_t bytes) const;
  // One run of unmarked sectors [first, end).
  void scan_run(uint8_t* buffer, uint64_t buffer_bytes, uint64_t first, uint64_t end);
  // Reads one chunk and classifies what could be read; a short read is
  // retried sector by sector and unreadable sectors become gaps.
  void read_chunk(uint8_t* buffer, uint64_t offset, uint64_t bytes);
  void classify_chunk(const uint8_t* buffer, uint64_t length, uint64_t offset);
  // The metadata tests of one sector; true when a collector's test took it.
  bool take_metadata(const deep_sector& sector);
  // Whether content identification finds a file starting in the sector.
  bool starts_file(const deep_sector& sector);
  // `before` bytes of the read lie ahead of `sector`, `available` from it on.
  void classify_content(const uint8_t* sector, uint64_t before, uint64_t available, uint64_t offset);
  bool inside_audio_stream(const uint8_t* sector, uint64_t before, uint64_t available, uint64_t offset,
                           bool contiguous) const;
  // A sector whose first 512 bytes are zero: the file goes on over it, up to
  // the limit.
  void take_zero_sector(uint64_t offset);
  // A sector that joins or starts a carved file: its bytes (null for a
  // zero-filled sector), the bytes from it to the end of the read, and its
  // absolute offset.
  struct content_sector {
    const uint8_t* bytes;
    uint64_t available;
    uint64_t offset;
  };
  void extend_carved(const content_sector& sector);
  void start_carved(const content_sector& sector, int32_t kind, int32_t pending_bytes);
  void follow_carved(const content_sector& sector);
  void close_carved();
  void finish();
  void refine_carved_types();
  void refine_carved_type(const carved_ptr& file, std::vector<uint8_t>& accumulator);
  bool copy_carved(const tagFileInfo& item, int destination, int* error);
  deep_collector* collector(uint8_t origin) const;

  recover_impl& volume_;
  int fd_ = -1;
  uint64_t volume_start_ = 0;
  uint64_t sector_count_ = 0;
  uint16_t sector_bytes_ = 0;
  // Cluster numbers of FAT and exFAT entries lie below this.
  uint32_t cluster_limit_ = 0;
  // Bytes the region claims; sizes in exFAT sets lie below this.
  uint64_t claimed_bytes_ = 0;

  uint64_t zero_sectors_ = 0;
  carved_ptr current_;
  zip_end_search package_end_;   // looks for the end of a current ZIP package
  pdf_end_search document_end_;  // the last end of a current PDF
  mpeg_frame_chain frames_;      // follows the frames of a current MPEG audio stream
  uint64_t last_content_offset_ = 0;
  uint64_t last_fat_offset_ = 0;
  bool fat_sector_taken_ = false;  // last_fat_offset_ holds one
  uint64_t progress_sector_ = 0;
  std::u16string extension_;  // reused for every sector
  carved_file_map carved_by_name_;
  std::map<int32_t, std::vector<carved_ptr>> refine_lists_;
  std::unique_ptr<deep_collector> fat_records_;
  std::unique_ptr<deep_collector> ntfs_records_;
  std::unique_ptr<deep_collector> exfat_records_;
};

}  // namespace kr
