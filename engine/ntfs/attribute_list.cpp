#include "engine/ntfs/attribute_list.h"

#include <cstring>

#include "engine/ntfs/file_node_info.h"
#include "engine/ntfs/file_record.h"

namespace kr::ntfs {

attribute_list::attribute_list(uint64_t key, int16_t expected_names, uint8_t origin, bool base_seen,
                               uint32_t cluster_bytes)
    : origin_(origin),
      flags_(base_seen ? flag_base_seen : 0),
      expected_names_(expected_names),
      cluster_bytes_(cluster_bytes),
      key_(key) {}

void attribute_list::add_name(uint64_t parent, name_ptr name) { names_.emplace_back(parent, std::move(name)); }

void attribute_list::set_standard_information(std::span<const uint8_t> value) {
  size_t n = std::min(value.size(), sizeof standard_information_);
  std::memcpy(standard_information_, value.data(), n);
}

bool attribute_list::has_creation_time() const { return load_le64(standard_information_) != 0; }

void attribute_list::add_list_entry(uint64_t record, uint16_t attribute_id, uint32_t type) {
  record_map_[record][attribute_id] = type;
}

void attribute_list::add_data(data_piece piece) {
  if (has(flag_directory))
    return;
  if (piece.resident) {
    if (piece.size == 0 || data_size_ > 0)
      return;
    data_size_ = piece.size;
    data_record_ = piece.record;
    set(flag_resident);
    auto it = record_map_.find(piece.record);
    if (it != record_map_.end()) {
      for (auto& [id, type] : it->second)
        if (type == kData)
          set(flag_resident_in_listed_record);
    }
    return;
  }
  if (has(flag_resident))
    return;
  if (piece.lowest_vcn == 0) {
    if (piece.size == 0 || data_size_ > 0)
      return;  // the first piece with a size wins
    data_size_ = piece.size;
    data_record_ = piece.record;
    form_ = piece.form;
  }
  pieces_.emplace(piece.lowest_vcn, std::move(piece.runs));
}

std::vector<run> attribute_list::merged_runs() const {
  std::vector<run> out;
  uint64_t next_vcn = 0;
  for (auto& [vcn, runs] : pieces_) {
    if (vcn != next_vcn)
      break;  // a gap: later pieces cannot be placed
    for (const run& r : runs) {
      out.push_back(r);
      if (add_overflows(next_vcn, r.count, &next_vcn))
        return out;
    }
  }
  return out;
}

bool attribute_list::data_complete() const {
  if (has(flag_resident))
    return true;
  if (data_size_ == 0 || cluster_bytes_ == 0)
    return false;
  uint64_t needed = data_size_ / cluster_bytes_ + (data_size_ % cluster_bytes_ ? 1 : 0);
  uint64_t have = 0;
  for (const run& r : merged_runs())
    have += r.count;
  return have >= needed;
}

void attribute_list::try_emit(file_node_info& collector) {
  if (has(flag_emitted) || !has(flag_base_seen) || !has_creation_time())
    return;
  if (!has(flag_directory) && !data_complete())
    return;
  if (static_cast<int64_t>(names_.size()) + dos_names_ != expected_names_)
    return;
  set(flag_emitted);
  emit(collector);
}

namespace {

void fill_from_standard_information(tagNtfsBaseInfo& n, const uint8_t* si) {
  auto* s = reinterpret_cast<const standard_information*>(si);
  n.attributes = s->attributes.get();
  n.creation = s->creation.get();
  n.modification = s->modification.get();
  n.access = s->access.get();
}

}  // namespace

void attribute_list::emit(file_node_info& collector) {
  std::vector<run> runs;
  if (!has(flag_directory))
    runs = merged_runs();
  for (auto& [parent, name] : names_) {
    if (!name || name->empty())
      continue;
    if (has(flag_directory)) {
      auto folder = std::make_shared<tagNtfsFolderInfoEx>();
      fill_from_standard_information(folder->ntfs(), standard_information_);
      folder->name = name;
      folder->ntfs().parent_record = parent;
      folder->ntfs().own = key_;
      folder->deleted = has(flag_deleted) ? 1 : 0;
      collector.add_folder(parent, folder);
    } else {
      auto file = std::make_shared<tagNtfsFileInfoEx>();
      fill_from_standard_information(file->ntfs(), standard_information_);
      file->name = name;
      file->ntfs().parent_record = parent;
      file->ntfs().own = key_;
      file->ntfs().data_flags = form_.flags;
      file->ntfs().compression_unit = form_.compression_unit;
      file->deleted = has(flag_deleted) ? 1 : 0;
      file->origin = origin_;
      file->size = data_size_;
      file->runs = runs;
      collector.add_file(parent, file);
    }
  }
}

bool attribute_list::finish(file_node_info& collector) {
  if (has(flag_emitted) || names_.empty())
    return true;
  set(flag_emitted);
  emit(collector);
  if (has(flag_directory))
    return true;
  if (data_size_ == 0 || !pieces_.empty() || has(flag_resident_in_listed_record) || has(flag_resident))
    return true;
  if (data_record_ == 0)
    return false;
  auto it = record_map_.find(data_record_);
  if (it == record_map_.end())
    return false;
  for (auto& [id, type] : it->second)
    if (type == kData)
      return true;
  return false;
}

void attribute_list::records_with_type(std::vector<uint64_t>* out, bool (*wanted)(uint32_t)) const {
  for (auto& [record, ids] : record_map_) {
    for (auto& [id, type] : ids) {
      if (wanted(type)) {
        out->push_back(record);
        break;
      }
    }
  }
}

void attribute_list::records_with_data(std::vector<uint64_t>* out) const {
  records_with_type(out, [](uint32_t t) -> bool { return t == kData; });
}

void attribute_list::records_with_index(std::vector<uint64_t>* out) const {
  records_with_type(out, [](uint32_t t) -> bool { return t == kIndexRoot || t == kIndexAllocation; });
}

void parse_attribute_list(std::span<const uint8_t> data, attribute_list* aggregator) {
  if (!aggregator)
    return;
  uint64_t position = 0;
  // Each entry must lie wholly inside the list; a zero length ends it.
  while (auto* e = layout_at<attribute_list_entry>(data, position)) {
    uint16_t length = e->length.get();
    if (length == 0 || !range_fits(position, length, data.size()))
      break;
    aggregator->add_list_entry(record_number(e->record_low.get(), e->record_high.get()), e->attribute_id.get(),
                               e->type.get());
    position += length;
  }
}

void read_attribute_list(const volume_io& io, const std::vector<run>& runs, uint64_t size, attribute_list* aggregator) {
  constexpr uint64_t kMaxListBytes = 1u << 20;
  if (size == 0 || size > kMaxListBytes || runs.empty())
    return;
  write_buffer_info buffer(size);
  if (!buffer.data)
    return;
  stream_runs(io, runs, size, {}, append_sink, &buffer, nullptr);
  if (buffer.used == size)
    parse_attribute_list({buffer.data.get(), static_cast<size_t>(size)}, aggregator);
}

void load_attribute_list(const volume_io& io, const attribute_view& a, attribute_list* aggregator) {
  if (auto* nr = a.nonresident()) {
    uint64_t size = effective_size(*nr);
    std::vector<run> runs;
    decode_runs(a.run_list(), piece_clusters(*nr, size, io.geometry.cluster_bytes), io.geometry.total_clusters, &runs);
    read_attribute_list(io, runs, size, aggregator);
  } else {
    parse_attribute_list(a.value(), aggregator);
  }
}

void list_data_records(const volume_io& io, uint64_t own, const attribute_view& a, std::vector<uint64_t>* out) {
  attribute_list list(own, 0, 0, true, io.geometry.cluster_bytes);
  load_attribute_list(io, a, &list);
  list.records_with_data(out);
}

void attribute_list_mgr::add(std::shared_ptr<attribute_list> aggregator) {
  uint64_t key = aggregator->key();
  aggregators_[key] = std::move(aggregator);
}

std::shared_ptr<attribute_list> attribute_list_mgr::find(uint64_t key) const {
  auto it = aggregators_.find(key);
  return it == aggregators_.end() ? nullptr : it->second;
}

template <typename Map>
static typename Map::mapped_type lookup(const Map& map, uint64_t key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : it->second;
}

std::shared_ptr<tagNtfsFolderInfoEx> attribute_list_mgr::parked_folder(uint64_t key) const {
  return lookup(parked_folders_, key);
}

std::shared_ptr<tagNtfsFileInfoEx> attribute_list_mgr::parked_file(uint64_t key) const {
  return lookup(parked_files_, key);
}

name_ptr attribute_list_mgr::folder_second_name(uint64_t key) const { return lookup(folder_second_names_, key); }

name_ptr attribute_list_mgr::file_second_name(uint64_t key) const { return lookup(file_second_names_, key); }

void attribute_list_mgr::park_folder(uint64_t key, std::shared_ptr<tagNtfsFolderInfoEx> folder, name_ptr second_name) {
  parked_folders_[key] = std::move(folder);
  if (second_name)
    folder_second_names_[key] = std::move(second_name);
}

void attribute_list_mgr::park_file(uint64_t key, std::shared_ptr<tagNtfsFileInfoEx> file, name_ptr second_name) {
  parked_files_[key] = std::move(file);
  if (second_name)
    file_second_names_[key] = std::move(second_name);
}

void attribute_list_mgr::remove_pending_folder(uint64_t key) {
  parked_folders_.erase(key);
  folder_second_names_.erase(key);
}

void attribute_list_mgr::remove_pending_file(uint64_t key) {
  parked_files_.erase(key);
  file_second_names_.erase(key);
}

void attribute_list_mgr::finish(file_node_info& collector) {
  auto folders = std::move(parked_folders_);
  auto folder_names = std::move(folder_second_names_);
  parked_folders_.clear();
  folder_second_names_.clear();
  for (auto& [key, folder] : folders) {
    if (!folder->name || folder->name->empty())
      continue;
    uint64_t parent = folder->ntfs().parent_record;
    collector.add_folder(parent, folder);
    if (name_ptr second = lookup(folder_names, key))
      collector.add_folder(parent, clone_folder_with_name(*folder, second));
  }
  auto files = std::move(parked_files_);
  auto file_names = std::move(file_second_names_);
  parked_files_.clear();
  file_second_names_.clear();
  for (auto& [key, file] : files) {
    if (!file->name || file->name->empty())
      continue;
    uint64_t parent = file->ntfs().parent_record;
    collector.add_file(parent, file);
    if (name_ptr second = lookup(file_names, key))
      collector.add_file(parent, clone_file_with_name(*file, second));
  }
  bool all = true;
  std::vector<uint64_t> done;
  for (auto& [key, aggregator] : aggregators_) {
    if (aggregator->finish(collector))
      done.push_back(key);
    else
      all = false;
  }
  if (all) {
    aggregators_.clear();
    return;
  }
  for (uint64_t key : done)
    aggregators_.erase(key);
}

}  // namespace kr::ntfs
