#include "engine/ntfs/logfile_journal.h"

#include <iterator>
#include <vector>

#include "engine/core/byte_reader.h"
#include "engine/ntfs/logfile_layout.h"
#include "engine/ntfs/logfile_pages.h"
#include "engine/ntfs/ntfs_layout.h"
#include "engine/ntfs/parse_record.h"

namespace kr::ntfs {

namespace {

// The shortest FILE-record image worth parsing.
constexpr uint32_t kShortestImage = 61;
// Record numbers up to this one belong to the file system.
constexpr uint64_t kLastSystemRecord = kReservedRecordLimit;
// Deleted versions smaller than this kept their data in their record.
constexpr int64_t kResidentLimit = 950;
constexpr uint32_t kHiddenSystem = 0x02 | 0x04;

// One index entry as the index operations carry it.
struct index_entry {
  uint64_t own = 0;
  uint16_t sequence = 0;
  uint64_t parent = 0;
  const file_name_value* key = nullptr;
  std::u16string name;
  bool directory() const { return key->flags.get() & kFileNameDirectory; }
};

// Reads an entry whose key and name lie inside `bytes`; false otherwise.
bool read_entry(std::span<const uint8_t> bytes, index_entry* out) {
  auto* header = layout_at<index_entry_header>(bytes, 0);
  auto* key = layout_at<file_name_value>(bytes, sizeof(index_entry_header));
  if (!header || !key)
    return false;
  out->own = record_number(header->record_low.get(), header->record_high.get());
  out->sequence = header->sequence.get();
  out->parent = record_number(key->parent_low.get(), key->parent_high.get());
  out->key = key;
  ByteReader r(bytes);
  return r.utf16(sizeof(index_entry_header) + sizeof(file_name_value), key->name_length, &out->name);
}

// The checks every entry of a deleted or added name passes.
bool entry_usable(const index_entry& e) {
  return !e.name.empty() && (e.key->flags.get() & kHiddenSystem) != kHiddenSystem && e.own > kLastSystemRecord;
}

template <typename Record>
void fill_from_entry(Record& item, const index_entry& e) {
  item.name = std::make_shared<std::u16string>(e.name);
  tagNtfsBaseInfo& n = item.ntfs();
  n.attributes = e.key->flags.get();
  n.creation = e.key->creation.get();
  n.modification = e.key->mft_change.get();
  n.access = e.key->access.get();
  n.parent_record = e.parent;
  n.own = e.own;
  n.sequence = e.sequence;
  n.from_journal = true;
  item.deleted = 1;
}

// The redo (first) or undo area of a record; empty when it leaves the record.
bool log_area(std::span<const uint8_t> record, bool redo, std::span<const uint8_t>* out) {
  auto* client = layout_at<log_client_header>(record, sizeof(log_record_header));
  if (!client)
    return false;
  const uint64_t offset = sizeof(log_record_header) + (redo ? client->redo_offset.get() : client->undo_offset.get());
  const uint64_t length = redo ? client->redo_length.get() : client->undo_length.get();
  if (!range_fits(offset, length, record.size()))
    return false;
  *out = record.subspan(offset, length);
  return true;
}

}  // namespace

logfile_journal::logfile_journal(uint8_t mode, controllerimpl* controller) : mode_(mode), controller_(controller) {}

void logfile_journal::analyse(std::span<uint8_t> data, file_node_info* collector, const volume_io& io,
                              ntfs_file_data* reader) {
  if (!collector || !reader)
    return;
  io_ = io;
  walk_log_pages(data, controller_, [this](std::span<const uint8_t> record) { apply_record(record); });
  chain_.reset();
  for (auto& [number, history] : files_)
    resolve_runs(history, *collector, *reader);
  if (!folders_.empty()) {
    for (auto& [folder, folder_versions] : folders_)
      for (auto& [number, history] : files_)
        link_files(history, folder, folder_versions);
    for (auto& [parent, parent_versions] : folders_)
      for (auto& [child, child_versions] : folders_)
        link_folders(child_versions, parent, parent_versions);
  }
  for (auto& [number, history] : files_)
    for (auto& [lsn, version] : history.deleted)
      collector->add_file(version->ntfs().parent_record, version);
  for (auto& [number, history] : folders_)
    emit_folder_versions(history, *collector, false);
}

void logfile_journal::apply_record(std::span<const uint8_t> record) {
  auto* header = layout_at<log_record_header>(record, 0);
  auto* client = layout_at<log_client_header>(record, sizeof(log_record_header));
  std::span<const uint8_t> redo, undo;
  if (!header || !client || !log_area(record, true, &redo) || !log_area(record, false, &undo))
    return;  // areas that leave the record: the record is dropped
  const uint64_t lsn = header->this_lsn.get();
  if (header->previous_lsn.get() == 0 && header->undo_next_lsn.get() == 0)
    chain_.emplace();
  const uint16_t r = client->redo_operation.get(), u = client->undo_operation.get();
  auto pair = [&](uint16_t a, uint16_t b) { return r == a && u == b; };
  if (r == log_initialize_file_record) {
    if (redo.size() >= kShortestImage)
      apply_image(redo, lsn);
  } else if (pair(log_delete_index_entry_root, log_add_index_entry_root) ||
             pair(log_delete_index_entry_allocation, log_add_index_entry_allocation)) {
    apply_entry_deleted(undo, lsn);
  } else if (pair(log_add_index_entry_root, log_delete_index_entry_root) ||
             pair(log_add_index_entry_allocation, log_delete_index_entry_allocation)) {
    apply_entry_added(redo, lsn);
  } else if (pair(log_clear_bits_in_bitmap, log_set_bits_in_bitmap)) {
    apply_clusters_freed(redo);
  } else if (pair(log_forget_transaction, log_compensation)) {
    chain_.reset();
  } else if (pair(log_create_attribute, log_delete_attribute) || pair(log_delete_attribute, log_create_attribute)) {
    // Attributes come and go with the records whose images tell more.
  } else if (u == log_deallocate_file_record && undo.size() >= kShortestImage) {
    apply_image(undo, lsn);
  }
}

void logfile_journal::apply_image(std::span<const uint8_t> image, uint64_t lsn) {
  std::vector<uint8_t> copy(image.begin(), image.end());
  parse_context context;
  context.origin = mode_;
  context.io = io_;
  context.io.controller = controller_;
  std::shared_ptr<tagNtfsFileInfoEx> file;
  parse_file_record(copy, &file, nullptr, context);
  if (!file || file->ntfs().own <= kLastSystemRecord || !file->name || file->name->empty())
    return;
  if (file->runs.empty() && static_cast<int64_t>(file->size) >= kResidentLimit)
    return;
  files_[file->ntfs().own].content[lsn] = std::move(file);
}

void logfile_journal::apply_entry_deleted(std::span<const uint8_t> bytes, uint64_t lsn) {
  index_entry e;
  if (!chain_ || !read_entry(bytes, &e) || e.key->name_space == kDosNamespace)
    return;
  User_RecordInfo& s = *chain_;
  if (e.directory()) {
    // A version already recorded never changes: the chain goes on with a new one.
    if (!s.folder || s.folder->ntfs().own != e.own || s.folder_recorded) {
      s.folder = std::make_shared<tagNtfsFolderInfoEx>();
      s.folder_recorded = false;
    }
    if (!entry_usable(e))
      return;
    fill_from_entry(*s.folder, e);
    folder_history& history = folders_[e.own];
    history.deleted[lsn] = s.folder;
    history.parents.emplace(e.parent, lsn);
    s.folder_recorded = true;
    return;
  }
  if (!s.file || s.file->ntfs().own != e.own || s.file_recorded) {
    s.file = std::make_shared<tagNtfsFileInfoEx>();
    s.file_recorded = false;
  }
  if (!entry_usable(e))
    return;
  fill_from_entry(*s.file, e);
  s.file->size = e.key->real_size.get();
  s.file->origin = mode_;
  file_history& history = files_[e.own];
  history.deleted[lsn] = s.file;
  history.parents.emplace(e.parent, lsn);
  s.file_recorded = true;
  s.lsn = lsn;
}

void logfile_journal::apply_entry_added(std::span<const uint8_t> bytes, uint64_t lsn) {
  index_entry e;
  if (!chain_ || !read_entry(bytes, &e) || e.key->name_space == kDosNamespace || !entry_usable(e) || e.name[0] == 0)
    return;
  User_RecordInfo& s = *chain_;
  auto name = std::make_shared<std::u16string>(e.name);
  if (e.directory()) {
    if (!s.folder)
      return;
    s.folder = clone_folder_with_name(*s.folder, name);
    s.folder->ntfs().parent_record = e.parent;
    s.folder->ntfs().own = e.own;
    s.folder_recorded = false;
    return;
  }
  if (!s.file)
    return;
  std::shared_ptr<tagNtfsFileInfoEx> clone = clone_file_with_name(*s.file, name);
  clone->ntfs().parent_record = e.parent;
  clone->ntfs().own = e.own;
  auto history = files_.find(e.own);
  if (s.lsn != 0 && clone->runs.empty() && history != files_.end()) {
    if (auto earlier = latest_before(history->second, s.lsn)) {
      clone->runs = earlier->runs;
      if (clone->size == 0)
        clone->size = earlier->size;
    }
  }
  files_[e.own].content[lsn] = clone;
  s.file = std::move(clone);
  s.file_recorded = true;
}

void logfile_journal::apply_clusters_freed(std::span<const uint8_t> pairs) {
  if (!chain_ || chain_->file || chain_->folder)
    return;
  auto file = std::make_shared<tagNtfsFileInfoEx>();
  file->origin = mode_;
  file->ntfs().from_journal = true;
  if (pairs.size() >= 8 && pairs.size() % 8 == 0) {
    for (size_t at = 0; at < pairs.size(); at += 8)
      file->runs.push_back({load_le32(pairs.data() + at), load_le32(pairs.data() + at + 4)});
  }
  chain_->file = std::move(file);
  chain_->file_recorded = false;
}

std::shared_ptr<tagNtfsFileInfoEx> logfile_journal::latest_before(const file_history& history, uint64_t lsn) {
  auto it = history.content.lower_bound(lsn);
  if (it == history.content.begin())
    return nullptr;
  return std::prev(it)->second;
}

void logfile_journal::resolve_runs(file_history& history, file_node_info& collector, ntfs_file_data& reader) {
  for (auto it = history.deleted.rbegin(); it != history.deleted.rend(); ++it) {
    const std::shared_ptr<tagNtfsFileInfoEx>& version = it->second;
    if (!version)
      continue;
    const auto size = static_cast<int64_t>(version->size);
    if (size < 0 || (size > 0 && size < kResidentLimit))
      continue;
    std::vector<run> runs = version->runs;
    uint64_t found_size = version->size;
    if (runs.empty()) {
      auto earlier = latest_before(history, it->first);
      if (earlier && !earlier->runs.empty()) {
        runs = earlier->runs;
        found_size = earlier->size;
      } else {
        runs_from_tree_or_record(*version, collector, reader, &runs, &found_size);
      }
    }
    if (version->runs.empty())
      version->runs = std::move(runs);
    if (version->size == 0)
      version->size = found_size;
  }
}

// The tree's file of the same record number in the same folder serves only
// while it is that very file: deleted, under the same name. Otherwise the
// record is asked, which answers only while it still holds the version.
void logfile_journal::runs_from_tree_or_record(const tagNtfsFileInfoEx& version, file_node_info& collector,
                                               ntfs_file_data& reader, std::vector<run>* runs, uint64_t* size) {
  const tagNtfsBaseInfo& n = version.ntfs();
  auto found = collector.find_file_in_folder(n.parent_record, n.own);
  const bool same_file = found && found->deleted && found->name && version.name && *found->name == *version.name;
  if (same_file && (version.size == 0 || version.size == found->size)) {
    *runs = found->runs;
    *size = found->size;
    return;
  }
  uint64_t wanted = found ? version.size : 0;
  if (reader.record_data_runs(io_.fd, version, runs, &wanted, controller_))
    *size = wanted;
}

void logfile_journal::link_files(file_history& history, uint64_t folder, folder_history& folder_versions) {
  auto [first, last] = history.parents.equal_range(folder);
  for (auto it = first; it != last; ++it) {
    auto version = history.deleted.find(it->second);
    if (version != history.deleted.end() && attach_file(folder_versions, it->second, version->second))
      history.deleted.erase(version);
  }
}

bool logfile_journal::attach_file(folder_history& folder_versions, uint64_t lsn,
                                  const std::shared_ptr<tagNtfsFileInfoEx>& file) {
  auto after = folder_versions.deleted.upper_bound(lsn);
  if (after == folder_versions.deleted.end())
    return false;
  file->parent = after->second;
  after->second->files.emplace(file->name, file);
  return true;
}

void logfile_journal::link_folders(folder_history& child, uint64_t parent, folder_history& parent_versions) {
  auto [first, last] = child.parents.equal_range(parent);
  for (auto it = first; it != last; ++it) {
    auto version = child.deleted.find(it->second);
    if (version == child.deleted.end())
      continue;
    auto after = parent_versions.deleted.upper_bound(it->second);
    // A folder is never placed under itself.
    if (after == parent_versions.deleted.end() || after->second == version->second)
      continue;
    version->second->parent = after->second;
    after->second->folders.emplace(version->second->name, version->second);
    child.deleted.erase(version);
  }
}

void logfile_journal::emit_folder_versions(folder_history& history, file_node_info& collector, bool publish_lost) {
  for (auto it = history.deleted.begin(); it != history.deleted.end();) {
    std::shared_ptr<tagNtfsFolderInfoEx> version = it->second;
    if (collector.is_known_folder(version->ntfs().parent_record)) {
      collector.add_folder(version->ntfs().parent_record, version);
      for (auto& entry : version->files)
        file_node_info::report_if_parented(entry.second);
      for (auto& entry : version->folders)
        emit_subtree(collector, std::static_pointer_cast<tagNtfsFolderInfoEx>(entry.second));
      it = history.deleted.erase(it);
      continue;
    }
    if (publish_lost && collector.whole_volume()) {
      collector.register_folder(version);
      collector.keep(version);
      file_node_info::publish_subtree(directory_status_path_lost, version);
    }
    ++it;
  }
}

void logfile_journal::emit_all_folder_versions(file_node_info& collector, bool publish_lost) {
  for (auto& [number, history] : folders_)
    emit_folder_versions(history, collector, publish_lost);
}

void logfile_journal::emit_subtree(file_node_info& collector, const std::shared_ptr<tagNtfsFolderInfoEx>& folder) {
  // An explicit stack: a journal can describe any depth.
  std::vector<std::shared_ptr<tagNtfsFolderInfoEx>> stack{folder};
  while (!stack.empty()) {
    std::shared_ptr<tagNtfsFolderInfoEx> current = std::move(stack.back());
    stack.pop_back();
    collector.register_and_report_folder(current);
    for (auto& entry : current->files)
      file_node_info::report_if_parented(entry.second);
    for (auto it = current->folders.rbegin(); it != current->folders.rend(); ++it)
      stack.push_back(std::static_pointer_cast<tagNtfsFolderInfoEx>(it->second));
  }
}

}  // namespace kr::ntfs
