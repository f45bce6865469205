// Combining the FILE records of one item: the aggregator of a base record
// whose names, standard information and data arrive in several records (an
// $ATTRIBUTE_LIST, hard links), the parser of attribute-list contents, and the
// manager that keeps aggregators and parks simple records that are not
// complete yet. Fed by parse_file_record; hands finished result records to the
// folder-tree collector. Scanning thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "engine/ntfs/ntfs_layout.h"
#include "engine/ntfs/ntfs_records.h"
#include "engine/ntfs/ntfs_stream.h"

namespace kr::ntfs {

class file_node_info;

// One piece of the unnamed $DATA: a resident value, or the runs of one VCN
// range of a non-resident attribute (only the piece at VCN 0 carries sizes).
struct data_piece {
  uint64_t record = 0;
  bool resident = false;
  uint64_t lowest_vcn = 0;
  uint64_t size = 0;  // resident: value length; non-resident: data size (VCN 0 only)
  std::vector<run> runs;
  stream_form form;
};

class attribute_list {
 public:
  enum flag : uint8_t {
    flag_deleted = 0x01,
    flag_has_list = 0x02,
    flag_emitted = 0x04,
    flag_directory = 0x08,
    flag_base_seen = 0x10,
    flag_resident_in_listed_record = 0x20,
    flag_resident = 0x40,
  };

  attribute_list(uint64_t key, int16_t expected_names, uint8_t origin, bool base_seen, uint32_t cluster_bytes);

  uint64_t key() const { return key_; }
  bool has(uint8_t f) const { return flags_ & f; }
  void set(uint8_t f) { flags_ |= f; }
  int16_t expected_names() const { return expected_names_; }
  void set_expected_names(int16_t n) { expected_names_ = n; }
  void count_dos_name() { ++dos_names_; }

  void add_name(uint64_t parent, name_ptr name);
  // Keeps the first 72 bytes of $STANDARD_INFORMATION.
  void set_standard_information(std::span<const uint8_t> value);
  bool has_creation_time() const;
  // Adds one piece of the unnamed $DATA. The first resident value or VCN-0
  // piece with a size above 0 gives the size; later pieces join by VCN.
  void add_data(data_piece piece);
  // Records one attribute-list entry.
  void add_list_entry(uint64_t record, uint16_t attribute_id, uint32_t type);

  // Emits once it is complete: base record seen, creation time known, names
  // counted, and a file's data known in full (resident, or pieces covering
  // the size from VCN 0 on).
  void try_emit(file_node_info& collector);
  void emit(file_node_info& collector);
  // End of the MFT walk: emits what is left. False when the data may still
  // arrive from a record the list names.
  bool finish(file_node_info& collector);

  bool record_map_empty() const { return record_map_.empty(); }
  bool runs_empty() const { return pieces_.empty(); }
  // Record numbers whose list entries include $DATA, resp. an index, in
  // ascending order.
  void records_with_data(std::vector<uint64_t>* out) const;
  void records_with_index(std::vector<uint64_t>* out) const;

  // The pieces joined in VCN order, as far as they are contiguous from 0.
  std::vector<run> merged_runs() const;
  bool data_complete() const;
  uint64_t data_size() const { return data_size_; }

 private:
  void records_with_type(std::vector<uint64_t>* out, bool (*wanted)(uint32_t)) const;

  uint8_t origin_;
  uint8_t flags_;
  int16_t expected_names_;
  uint16_t dos_names_ = 0;
  uint32_t cluster_bytes_;
  uint64_t key_;
  std::map<uint64_t, std::map<uint16_t, uint32_t>> record_map_;
  std::vector<std::pair<uint64_t, name_ptr>> names_;
  uint8_t standard_information_[72] = {};
  std::map<uint64_t, std::vector<run>> pieces_;  // by lowest VCN
  uint64_t data_size_ = 0;
  uint64_t data_record_ = 0;
  stream_form form_;
};

// Records the entries of an attribute list's content.
void parse_attribute_list(std::span<const uint8_t> data, attribute_list* aggregator);

// Reads a non-resident attribute list (size bytes through its runs) and
// parses it; a short read leaves it unparsed. Lists are small: sizes above
// 1 MiB are refused.
void read_attribute_list(const volume_io& io, const std::vector<run>& runs, uint64_t size, attribute_list* aggregator);

class attribute_view;

// Loads an $ATTRIBUTE_LIST attribute into the aggregator: a resident value
// is parsed in place, a non-resident one read through its runs first.
void load_attribute_list(const volume_io& io, const attribute_view& a, attribute_list* aggregator);

// Appends the record numbers that the $ATTRIBUTE_LIST `a` of record `own`
// names for the unnamed $DATA.
void list_data_records(const volume_io& io, uint64_t own, const attribute_view& a, std::vector<uint64_t>* out);

// Keeps the aggregators of one scan and the simple records that wait for an
// extension record of the same key.
class attribute_list_mgr {
 public:
  void add(std::shared_ptr<attribute_list> aggregator);
  std::shared_ptr<attribute_list> find(uint64_t key) const;
  void erase(uint64_t key) { aggregators_.erase(key); }

  std::shared_ptr<tagNtfsFolderInfoEx> parked_folder(uint64_t key) const;
  std::shared_ptr<tagNtfsFileInfoEx> parked_file(uint64_t key) const;
  void park_folder(uint64_t key, std::shared_ptr<tagNtfsFolderInfoEx> folder, name_ptr second_name);
  void park_file(uint64_t key, std::shared_ptr<tagNtfsFileInfoEx> file, name_ptr second_name);
  void remove_pending_folder(uint64_t key);
  void remove_pending_file(uint64_t key);
  name_ptr folder_second_name(uint64_t key) const;
  name_ptr file_second_name(uint64_t key) const;

  bool empty() const { return aggregators_.empty() && parked_folders_.empty() && parked_files_.empty(); }
  // Hands every parked record and every aggregator to the collector.
  void finish(file_node_info& collector);

 private:
  std::map<uint64_t, std::shared_ptr<attribute_list>> aggregators_;
  std::map<uint64_t, std::shared_ptr<tagNtfsFolderInfoEx>> parked_folders_;
  std::map<uint64_t, std::shared_ptr<tagNtfsFileInfoEx>> parked_files_;
  std::map<uint64_t, name_ptr> folder_second_names_;
  std::map<uint64_t, name_ptr> file_second_names_;
};

}  // namespace kr::ntfs
