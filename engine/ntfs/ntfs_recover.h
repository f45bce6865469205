// The NTFS volume: geometry from the boot sector, the quick scan (the MFT
// read record by record into the folder-tree collector, the folder scan that
// first finds its folder through the directory indexes), and the host's
// per-item requests (recovery, whole-item reads, extents, full paths).
//
// Threads: the scan runs on the host's scanning thread and owns the collector
// and the sector bitmap. Recovery, extents and path queries may run on other
// threads with their own descriptors; they read the MFT's runs through a
// snapshot that a new scan replaces without disturbing them.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/recover_impl.h"
#include "engine/ntfs/file_node_info.h"
#include "engine/ntfs/ntfs_file_data.h"
#include "engine/ntfs/ntfs_geometry.h"
#include "engine/ntfs/ntfs_stream.h"
#include "engine/ntfs/parse_record.h"

namespace kr::ntfs {

// Where the MFT lies, from its own record 0.
struct mft_layout {
  std::vector<run> runs;  // the whole $DATA of the MFT, in VCN order
  uint64_t size = 0;      // bytes of the MFT
  uint64_t root = 0;      // record number of the root folder
};

class logfile_journal;

class ntfs_recover : public recover_impl, public ntfs_file_data {
 public:
  ntfs_recover(int fd, std::shared_ptr<_boot_sector> boot, uint64_t start, bool deep);

  bool scan(std::shared_ptr<tagFolderInfo>* root_out, const char16_t* path) override;
  int fs_type() const override { return 4; }
  uint64_t copy_runs(int fd, const std::vector<run>* runs, uint64_t size, data_sink sink, void* sink_context,
                     controllerimpl* controller, int* error, bool clip_each_run) override;
  uint64_t stream_item_data(int fd, tagFileInfo& item, data_sink sink, void* context, controllerimpl* controller,
                            int* error) override;
  // The longest data NTFS addresses (2^32 - 1 clusters): a sparse file may
  // be longer than its volume, but not longer than that.
  uint64_t item_capacity() const override;
  uint64_t volume_bytes() const override { return geometry_.volume_bytes; }
  uint64_t total_sectors() const override;
  uint32_t cluster_bytes() const override { return geometry_.cluster_bytes; }
  uint64_t cluster_offset(uint64_t cluster) const override;
  // Runs at cluster 0 are the holes of sparse data.
  bool is_hole(const run& r) const override;
  uint16_t sector_bytes() const override;
  void extents_json(const std::shared_ptr<tagFileInfo>& item, std::string* out) override;
  int full_path(tagFileInfo* item, char16_t* buffer, uint32_t count) override;
  bool verify_root(uint16_t sector_size) override;

  uint32_t record_size() const { return geometry_.record_size; }
  uint32_t index_block_size() const { return geometry_.index_block_size; }
  uint64_t total_clusters() const { return geometry_.total_clusters; }
  bool geometry_ok() const { return geometry_ok_; }
  std::shared_ptr<file_node_info> collector() const { return std::atomic_load(&collector_); }
  std::shared_ptr<void> records_owner() override { return collector(); }
  std::shared_ptr<const std::vector<run>> mft_runs() const { return mft_runs_.load(); }

  // Reads on one descriptor with this volume's geometry.
  volume_io io(int fd, controllerimpl* controller) const;
  // Reads MFT record `record` through the current MFT runs (not repaired).
  bool read_record(int fd, uint64_t record, std::vector<uint8_t>* out, uint64_t* offset_out, int* error) const;
  // The unnamed data of a record, following its attribute list; with
  // `version` only while the record still holds that journal item.
  uint64_t read_record_data(int fd, uint64_t record, data_sink sink, void* context, uint64_t limit,
                            controllerimpl* controller, int* error, const tagNtfsFileInfoEx* version = nullptr) const;
  // Reads records through the MFT's runs on one descriptor.
  record_source mft_source(int fd, std::shared_ptr<const std::vector<run>> runs) const;
  // The journal's question, answered from the MFT.
  bool record_data_runs(int fd, const tagNtfsFileInfoEx& version, std::vector<run>* runs, uint64_t* size,
                        controllerimpl* controller) override;

  // Folder scans: the record of the folder a path names (the first component
  // stands for the root), creating the path's folder records under
  // `current`; 0 when a component is not found.
  uint64_t find_path(uint64_t root, std::deque<std::u16string> components, file_node_info& collector,
                     std::shared_ptr<tagNtfsFolderInfoEx> current);
  // The record of the folder `name` in directory `directory`; 0 when absent.
  uint64_t find_in_directory(uint64_t directory, const std::u16string& name);

 protected:
  // Encrypted data is refused; everything else goes the common way.
  bool recover_quick_item(tagFileInfo& item, const char16_t* destination, int* error) override;

 private:
  // The scan after its path was split; an error ends it early.
  Status scan_volume(std::shared_ptr<tagFolderInfo>* root_out, const std::deque<std::u16string>& components);
  // A folder scan's folder (and the recycle bin's) found and published;
  // whether the scan is one of the recycle bin itself.
  Result<bool> select_scan_folder(const std::deque<std::u16string>& components, file_node_info& collector,
                                  const std::shared_ptr<ntfs_root_folder>& root);
  // Every MFT record into the collector, then the tree to *root_out.
  void read_records(const volume_io& scan_io, const mft_layout& mft, file_node_info& collector,
                    std::shared_ptr<tagFolderInfo>* root_out);
  // Reads the journal and runs its analysis into the collector; null when
  // there was nothing to read.
  std::unique_ptr<logfile_journal> analyse_journal(const volume_io& scan_io, file_node_info& collector);
  uint64_t find_in_directory(uint64_t directory, const std::u16string& name, std::set<uint64_t>* visited);
  std::u16string drive_prefix(tagFileInfo* item);

  // Whether the boot sector gave a geometry; without one the defaults stand
  // (1024-byte records, no clusters) and nothing is scanned.
  bool geometry_ok_ = false;
  ntfs_geometry geometry_;
  std::atomic<std::shared_ptr<const std::vector<run>>> mft_runs_;
  std::shared_ptr<file_node_info> collector_;
};

// Reads MFT record 0 and follows its attribute list, so that an MFT whose
// runs continue in extension records is read whole. Empty runs when record 0
// cannot be read.
mft_layout read_mft_layout(const volume_io& io, uint64_t mft_cluster);

// Reads the MFT records in `mft` in order and parses each into the context's
// collector; records may span the MFT's runs. Stops on cancellation.
void read_mft_records(const volume_io& io, const mft_layout& mft, const parse_context& context);

}  // namespace kr::ntfs
