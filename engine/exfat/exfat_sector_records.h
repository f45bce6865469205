// The deep scan's collector of exFAT directory sectors met anywhere on the
// medium (record origin 3). Every such sector becomes a lost folder ("Dir"
// and its sector number in hexadecimal) holding the file entry sets parsed
// from it; the directory entry sets found go to a map by their first
// cluster. A set cut off by a sector's end is completed only from the sector
// right after it.
//
// The boot region, FAT and bitmap that would place clusters may be gone, so
// at the end of the scan the collector estimates the geometry (sectors per
// cluster, sector of cluster 2): from directory entries that land on lost
// folders, else from files carved by content that match found entries of the
// same kind, else from the volume's own boot sector. With it each lost folder
// at a directory entry's cluster takes that entry's name and joins its parent
// (a link that would make a folder its own ancestor is refused), lost folders
// in one cluster merge, "$R" items get their former names, and every folder
// not linked under another is reported with what lies below it. Without a
// geometry nothing of this collector is reported.
//
// The searches are bounded and poll the scan's stop. Parse and finish run on
// the scanning thread; recovery and extents afterwards on the host's,
// reading only what the finish left.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/deep/deep_collectors.h"
#include "engine/exfat/exfat_records.h"

namespace kr {

class exfat_sector_records : public deep_collector {
 public:
  using entry_ptr = std::shared_ptr<tagExFatFileInfoEx>;
  using folder_ptr = std::shared_ptr<tagExFatFolderInfoEx>;

  explicit exfat_sector_records(recover_impl& volume);

  bool take_sector(const deep_sector& sector) override;
  void use_carved_files(const carved_file_map* carved) override { carved_ = carved; }
  void finish() override;
  bool recover_file(tagFileInfo& item, int destination, int* error) override;
  void extents_json(const tagFileInfo& item, std::string* out) override;

  // A finished directory entry set: kept by its first cluster. A set named
  // like one of the system's recovery folders never displaces an earlier one.
  void add_folder_entry(const entry_ptr& record);
  // Absolute byte offset of a cluster by the estimated geometry; nothing
  // while there is none or below cluster 2.
  std::optional<uint64_t> cluster_offset(uint64_t cluster) const;

  // The estimate: first by directory entries on lost folders, then by
  // carved files, then by the volume's boot sector. True when one was found.
  bool estimate_geometry();
  bool estimate_from_entries();
  bool estimate_from_carved();
  uint64_t sectors_per_cluster() const { return sectors_per_cluster_; }
  uint64_t heap_offset() const { return heap_offset_; }

  // Caps of the searches; past them an estimate gives up.
  static constexpr uint64_t kPlacementChecks = uint64_t{1} << 24;
  static constexpr size_t kMembersPerKind = 256;

  // For tests.
  const std::map<uint64_t, folder_ptr>& lost_folders() const { return lost_folders_; }
  const std::map<uint64_t, entry_ptr>& folder_entries() const { return folder_entries_; }

 private:
  using offsets_by_kind = std::map<name_ptr, std::vector<uint64_t>, logical_name_less>;

  bool geometry_fits(uint64_t skip_cluster, int64_t heap, uint64_t spc, uint64_t* checks) const;
  bool set_geometry(uint64_t spc, int64_t heap);
  bool one_kind_estimate(const std::vector<uint64_t>& carved, const std::vector<uint64_t>& clusters);
  bool two_kinds_estimate(const std::vector<uint64_t>& c1, const std::vector<uint64_t>& e1,
                          const std::vector<uint64_t>& c2, const std::vector<uint64_t>& e2, uint64_t* budget);
  bool propose(uint64_t bytes_apart, uint64_t clusters_apart, uint64_t offset, uint64_t cluster);
  void link_folders();
  void merge_folders_of_one_cluster();
  void restore_recycle_names(tagExFatFolderInfoEx& group);
  void publish();
  bool stopped() const;

  recover_impl& volume_;
  const carved_file_map* carved_ = nullptr;
  entry_ptr pending_;
  uint64_t next_offset_ = 0;  // where a sector must start to go on with pending_
  uint64_t sectors_per_cluster_ = 0;
  uint64_t heap_offset_ = 0;
  bool finished_ = false;
  std::map<uint64_t, entry_ptr> folder_entries_;
  std::vector<entry_ptr> entries_without_runs_;
  std::map<uint64_t, folder_ptr> lost_folders_;  // by the sector's absolute offset
  std::vector<folder_ptr> group_leaders_;        // one per cluster, in offset order
};

}  // namespace kr
