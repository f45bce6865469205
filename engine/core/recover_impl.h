// One opened volume, disk region or unformatted area.
//
// Each file system derives its own class (NTFS, FAT16/FAT32, exFAT, raw).
// A volume owns three descriptors of its device: the scan descriptor (the
// scanners and the boot-sector search), the recovery descriptor (copies made
// by recover_file) and the preview descriptor (handed to the host). Reads are
// positioned, so a recovery on another thread never disturbs a running scan.
//
// Threads: one scan at a time on the host's scanning thread; recoveries,
// extents and path queries of reported items may run on other threads. The
// restored-path table is the only shared state they touch and the path lock
// guards it.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/boot_sector.h"
#include "engine/core/copy.h"
#include "engine/core/path_lock.h"
#include "engine/core/records.h"
#include "engine/core/result.h"
#include "engine/core/volume_io.h"
#include "engine/kr_api.h"

namespace kr {

class sector_bitmap;
class scan_sector;  // the deep-scan driver, engine/deep/scan_sector.h

class recover_impl {
 public:
  // Duplicates the borrowed `fd` as the scan descriptor (none stays none).
  recover_impl(int fd, std::shared_ptr<_boot_sector> boot, uint64_t start, bool deep);
  recover_impl(const recover_impl&) = delete;
  recover_impl& operator=(const recover_impl&) = delete;
  virtual ~recover_impl();

  // Scans the volume (or the folder `path` names) and hands the tree's root
  // to *root_out. False when the scan could not run.
  virtual bool scan(std::shared_ptr<tagFolderInfo>* root_out, const char16_t* path) = 0;
  // Writes the item's data to a new file `destination`; the error number of
  // a failure goes to *error (0 otherwise). Items of the deep scan go to its
  // driver (false without one), the others to recover_quick_item.
  [[nodiscard]] bool recover_file(const std::shared_ptr<tagFileInfo>& item, const char16_t* destination, int* error);
  virtual bool find_item_if(const std::shared_ptr<tagFolderInfo>& folder, find_predicate predicate, void* user,
                            std::shared_ptr<tagFileInfo>* file_out, std::shared_ptr<tagFolderInfo>* folder_out,
                            bool recursive);
  virtual bool find_item(const std::shared_ptr<tagFolderInfo>& folder, const name_ptr& name, bool recursive, int which,
                         std::shared_ptr<tagFileInfo>* file_out, std::shared_ptr<tagFolderInfo>* folder_out);
  virtual int fs_type() const = 0;
  // Streams runs (cluster numbers) into a sink; returns the bytes delivered,
  // never more than `size`. Reads never leave the volume.
  [[nodiscard]] virtual uint64_t copy_runs(int fd, const std::vector<run>* runs, uint64_t size, data_sink sink,
                                           void* sink_context, controllerimpl* controller, int* error,
                                           bool clip_each_run);
  // Streams an item's data into a sink in file order; returns the bytes
  // delivered (exactly the size when complete). Recoveries and whole-item
  // reads go through it; the base streams data_runs() through copy_runs,
  // and for a damaged item only what those runs hold.
  [[nodiscard]] virtual uint64_t stream_item_data(int fd, tagFileInfo& item, data_sink sink, void* context,
                                                  controllerimpl* controller, int* error);
  // The clusters an item's data is read from: its runs, or what the file
  // system reconstructs for a deleted item whose chain is gone.
  virtual std::vector<run> data_runs(const tagFileInfo& item) const { return item.runs; }
  // The most bytes one item's data can have on this volume: by default what
  // the device holds of it. An item claiming more is damaged: it is listed,
  // its recovery writes the bytes the volume holds for it and then fails,
  // and nothing is invented past them.
  virtual uint64_t item_capacity() const { return readable_bytes(); }
  // Whether the item claims more than item_capacity() (logged once per call).
  bool damaged_size(const tagFileInfo& item) const;
  // Reads a whole item into memory. The caller owns *out whenever one was made.
  virtual bool read_to_buffer(int fd, tagFileInfo* item, std::unique_ptr<write_buffer_info>* out);
  // The volume's length as its boot sector claims it.
  virtual uint64_t volume_bytes() const = 0;
  // The part of the volume its device really holds: volume_bytes() cut at the
  // device's end (the claim alone when the device's size is unknown). Reads,
  // the sector bitmap and every bound derived from the volume's length use
  // this, so a claim larger than the device costs nothing.
  uint64_t readable_bytes() const;
  // readable_bytes() in whole sectors of sector_bytes(), at most
  // total_sectors(): the sectors that can exist.
  uint64_t readable_sectors() const;
  // Whether the sector at device offset `offset` is one of the volume's
  // sectors past the medium's end (from readable_sectors() to
  // total_sectors()). Every scan reports those once, when it begins, so the
  // reads that meet them report nothing of their own.
  bool past_medium_end(uint64_t offset) const;
  // read_sectors_retrying through read_in_volume, for a range of whole
  // sectors: the sectors of it past the medium's end are left zero and
  // unreadable without being read or reported. Returns the sectors read.
  uint64_t read_sectors_in_volume(int fd, uint8_t* buffer, uint64_t offset, uint32_t count,
                                  std::vector<bool>* readable) const;
  // The scan descriptor (-1 for none), the start and total_sectors(), each
  // through its pointer when given; nothing without a boot sector.
  virtual void get_geometry(int* fd, uint64_t* start, uint64_t* sector_count) const;
  virtual uint64_t total_sectors() const = 0;
  virtual uint32_t cluster_bytes() const = 0;
  // Absolute byte offset of a cluster on the device; 0 when it has none.
  virtual uint64_t cluster_offset(uint64_t cluster) const = 0;
  // Whether a run of a record's data has no clusters on the device (the
  // holes of sparse data).
  virtual bool is_hole(const run&) const { return false; }
  virtual uint16_t sector_bytes() const = 0;
  // Logs "close" and closes the three descriptors; harmless twice.
  virtual void close();
  virtual void extents_json(const std::shared_ptr<tagFileInfo>& item, std::string* out);
  // The extents of any reported item: those of the deep scan from its
  // driver (nothing without one), the others from extents_json.
  void item_extents_json(const std::shared_ptr<tagFileInfo>& item, std::string* out);
  // The item's full path; the characters needed including the terminator, 0
  // when it cannot be built. Writes only when it fits.
  virtual int full_path(tagFileInfo* item, char16_t* buffer, uint32_t count);
  // Whether the root directory read with this sector size is plausible.
  virtual bool verify_root(uint16_t sector_size) = 0;
  // What keeps the last scan's records alive besides its tree (a scanner's own
  // tables, which also hold the items of a stopped scan). Calls that read
  // records on other threads hold it for their duration, so a new scan
  // replacing it never frees records under them. Thread-safe.
  virtual std::shared_ptr<void> records_owner() { return nullptr; }

  // Restored former paths of recycle-bin items, by item context.
  void register_item(const void* context, std::shared_ptr<std::u16string> path);
  std::shared_ptr<std::u16string> lookup_item(const void* context);
  // Gives a reported item a new name under the path lock. The old name object
  // stays alive until the volume closes: the host holds its characters.
  void rename_item(name_ptr* slot, name_ptr name);

  // Asks the host whether to run the deep scan: 0 when the scan was stopped,
  // else the host's answer (1 without a question callback).
  int ask_deep_scan();

  // The end of a whole-volume quick scan that was not stopped:
  // smart_scan_complete, then, when the deep flag is set, the deep stage.
  void finish_quick_scan();
  // The deep stage of a quick scan: asks the host; on 1 deep_scan_start, the
  // deep scan, then deep_scan_complete unless the scan was stopped (also
  // after deep_scan_abort); on 2 the scan controller is cancelled.
  void run_deep_stage();
  // Makes the volume's deep-scan driver and runs it; false, after
  // host_error 3 and deep_scan_abort, when it or its read buffer cannot be
  // made, or memory runs out.
  bool run_deep_scan();

  // Reads [offset, offset + count) of the device as far as it lies inside the
  // readable part of the volume; returns the bytes read (0 when it starts
  // outside).
  [[nodiscard]] int64_t read_in_volume(int fd, void* buffer, uint64_t offset, uint32_t count) const;

  // The volume's own descriptors; -1 for none.
  int scan_fd() const { return scan_fd_.get(); }
  int recovery_fd() const { return recovery_fd_.get(); }
  int preview_fd() const { return preview_fd_.get(); }
  void adopt_recovery_fd(UniqueFd fd) { recovery_fd_ = std::move(fd); }
  void adopt_preview_fd(UniqueFd fd) { preview_fd_ = std::move(fd); }
  bool deep() const { return deep_; }
  void set_deep(bool deep) { deep_ = deep; }
  const std::shared_ptr<_boot_sector>& boot() const { return boot_; }
  uint64_t start() const { return start_; }
  controllerimpl* scan_controller() const { return scan_controller_; }
  controllerimpl* recovery_controller() const { return recovery_controller_; }
  void set_controllers(controllerimpl* scan, controllerimpl* recovery) {
    scan_controller_ = scan;
    recovery_controller_ = recovery;
  }
  bool scan_cancelled() const { return scan_controller_ && scan_controller_->is_cancelled(); }
  std::shared_ptr<scan_sector>& deep_driver() { return deep_driver_; }
  std::shared_ptr<sector_bitmap>& bitmap() { return bitmap_; }
  const std::u16string& scan_path() const { return scan_path_; }
  void set_scan_path(const char16_t* path);

  // The opening of every quick scan: smart_scan_start, the volume's sectors
  // past the medium's end told to the host as unreadable, then a given path
  // is stored and split into *components (the first, the drive, names the
  // root). A bad_path error when a given path has no component.
  Status begin_quick_scan(const char16_t* path, std::deque<std::u16string>* components);

 protected:
  // The log line of a volume just made: its kind, first and last sector
  // (counted in `sector_bytes` from the device's start) and sector count.
  void log_volume(const char16_t* kind_name, uint64_t sector_bytes, uint64_t sector_count) const;
  // Writes an item of the quick scan; the common recover-to-file step unless
  // a file system needs more.
  virtual bool recover_quick_item(tagFileInfo& item, const char16_t* destination, int* error);

  bool deep_ = false;
  std::shared_ptr<_boot_sector> boot_;
  uint64_t start_ = 0;
  controllerimpl* scan_controller_ = nullptr;
  controllerimpl* recovery_controller_ = nullptr;
  std::shared_ptr<scan_sector> deep_driver_;
  std::shared_ptr<sector_bitmap> bitmap_;
  std::u16string scan_path_;

 private:
  std::shared_ptr<std::u16string> lookup_item_locked(const void* context) const;
  void close_descriptors();

  UniqueFd scan_fd_;
  uint64_t device_bytes_ = 0;  // length of the scan descriptor's device; 0 unknown
  UniqueFd recovery_fd_;
  UniqueFd preview_fd_;

  std::map<const void*, std::shared_ptr<std::u16string>> restored_paths_;
  std::atomic<bool> any_restored_paths_{false};  // set with the first entry, under the lock
  std::vector<name_ptr> retired_names_;
  path_lock path_lock_;
};

// The common recover-file step: creates `destination` exclusively (host_error
// 7 when it exists), streams the item into it through the volume's
// stream_item_data on the recovery descriptor, and succeeds only when exactly
// the item's size was written and the file closed cleanly (the partial file
// is removed otherwise). A stopped recovery calls notify() on the recovery
// controller. `create_log` is an optional log format taking the creation's
// error number.
bool recover_to_file(recover_impl& volume, tagFileInfo& item, const char16_t* destination, int* error,
                     const char16_t* create_log = nullptr);

}  // namespace kr
