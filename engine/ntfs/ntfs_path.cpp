// Finding the folder a scan path names by walking the directory indexes from
// the root: the entries of $INDEX_ROOT and the blocks of $INDEX_ALLOCATION.

#include <algorithm>
#include <new>
#include <set>

#include "engine/core/byte_reader.h"
#include "engine/core/engine_state.h"
#include "engine/core/volume_io.h"
#include "engine/ntfs/file_record.h"
#include "engine/ntfs/ntfs_recover.h"
#include "platform/text/utf.h"

namespace kr::ntfs {

namespace {

constexpr size_t kMaxRecordsFollowed = 256;
constexpr uint64_t kBlocksPerRead = 32;

// The record number of the folder entry named `name` among the index entries
// in [entries, end) of `node`; 0 when none matches. A malformed entry ends
// the node.
uint64_t match_entries(std::span<const uint8_t> node, uint64_t entries, uint64_t end, std::u16string_view name) {
  end = std::min<uint64_t>(end, node.size());
  uint64_t position = entries;
  while (position + kMinNameEntry <= end) {
    auto* e = layout_at<index_entry_header>(node, position);
    auto* fn = layout_at<file_name_value>(node, position + sizeof(index_entry_header));
    uint16_t length = e ? e->length.get() : 0;
    if (!e || !fn || length < kMinNameEntry || !range_fits(position, length, end))
      break;
    if (fn->name_space != kDosNamespace && (fn->flags.get() & kFileNameDirectory) && fn->name_length == name.size() &&
        fn->name_length != 0) {
      std::u16string entry_name;
      ByteReader r(node);
      if (r.utf16(position + sizeof(index_entry_header) + sizeof(file_name_value), fn->name_length, &entry_name) &&
          vq::text::equals_ignore_case(entry_name, name))
        return record_number(e->record_low.get(), e->record_high.get());
    }
    position += length;
  }
  return 0;
}

uint64_t search_index_root(const attribute_view& a, std::u16string_view name) {
  std::span<const uint8_t> value = a.value();
  auto* root = layout_at<index_root_value>(value, 0);
  if (!root || root->indexed_type.get() != kFileName)
    return 0;
  uint64_t node = offsetof(index_root_value, node);
  uint64_t entries = node + root->node.entries_offset.get();
  uint64_t end = node + root->node.index_length.get();
  return match_entries(value, entries, end, name);
}

// Searches the index blocks in [offset, offset + length) of the device.
uint64_t search_index_blocks(const volume_io& io, std::u16string_view name, uint64_t offset, uint64_t length,
                             uint32_t block_size) {
  if (block_size == 0 || length == 0)
    return 0;
  uint64_t buffer_size = std::min<uint64_t>(length, kBlocksPerRead * block_size);
  buffer_size = std::max<uint64_t>(buffer_size / block_size, 1) * block_size;
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[buffer_size]);
  if (!buffer)
    return 0;
  for (uint64_t done = 0; done < length;) {
    if (io.controller && io.controller->is_cancelled())
      return 0;
    uint64_t n = std::min(buffer_size, length - done);
    int64_t got = read_at(io.fd, buffer.get(), offset + done, static_cast<uint32_t>(n));
    if (got <= 0)
      return 0;
    for (uint64_t p = 0; p + block_size <= static_cast<uint64_t>(got); p += block_size) {
      std::span<uint8_t> block(buffer.get() + p, block_size);
      if (load_le32(block.data()) != kIndexMagic)
        break;
      fixup_result fixups = apply_fixups(block);
      std::span<const uint8_t> intact = block.first(fixups.intact);
      auto* header = layout_at<index_block_header>(intact, 0);
      if (!header)
        continue;
      uint64_t node = offsetof(index_block_header, node);
      uint64_t hit =
          match_entries(intact, node + header->node.entries_offset.get(), node + header->node.index_length.get(), name);
      if (hit)
        return hit;
    }
    done += static_cast<uint64_t>(got);
  }
  return 0;
}

}  // namespace

uint64_t ntfs_recover::find_in_directory(uint64_t directory, const std::u16string& name) {
  std::set<uint64_t> visited;
  return find_in_directory(directory, name, &visited);
}

uint64_t ntfs_recover::find_in_directory(uint64_t directory, const std::u16string& name, std::set<uint64_t>* visited) {
  // A list may name records that name each other: each is read once.
  if (visited->size() >= kMaxRecordsFollowed || !visited->insert(directory).second)
    return 0;
  std::vector<uint8_t> record;
  if (!read_record(scan_fd(), directory, &record, nullptr, nullptr))
    return 0;
  record_header header;
  if (!read_record_header(record, &header))
    return 0;
  fixup_result fixups = apply_fixups(record);
  volume_io v = io(scan_fd(), scan_controller_);
  std::vector<uint64_t> index_records;
  attribute_walk walk(record, header.first_attribute, fixups.intact);
  attribute_view a;
  while (walk.next(&a)) {
    uint64_t hit = 0;
    if (a.type() == kAttributeList && a.unnamed()) {
      attribute_list list(directory, 0, 0, true, geometry_.cluster_bytes);
      load_attribute_list(v, a, &list);
      list.records_with_index(&index_records);
    } else if (a.type() == kIndexRoot && !a.non_resident()) {
      hit = search_index_root(a, name);
    } else if (a.type() == kIndexAllocation && a.named(u"$I30")) {
      auto* nr = a.nonresident();
      if (!nr)
        continue;
      uint64_t size = effective_size(*nr);
      std::vector<run> runs;
      decode_runs(a.run_list(), piece_clusters(*nr, size, geometry_.cluster_bytes), geometry_.total_clusters, &runs);
      for (const run& r : runs) {
        uint64_t offset = 0;
        if (r.start == 0 || !cluster_position(v, r.start, &offset))
          continue;
        if ((hit = search_index_blocks(v, name, offset, r.count * geometry_.cluster_bytes, geometry_.index_block_size)))
          break;
      }
    }
    if (hit)
      return hit & kRecordNumberMask;
  }
  for (uint64_t other : index_records) {
    if (other == directory)
      continue;
    if (uint64_t hit = find_in_directory(other, name, visited))
      return hit;
  }
  return 0;
}

uint64_t ntfs_recover::find_path(uint64_t root, std::deque<std::u16string> components, file_node_info& collector,
                                 std::shared_ptr<tagNtfsFolderInfoEx> current) {
  if (components.empty())
    return 0;
  components.pop_front();  // the drive: the root itself
  uint64_t found = root;
  for (const std::u16string& component : components) {
    if (scan_cancelled())
      return found;
    uint64_t next = find_in_directory(found, component);
    if (next == 0)
      return 0;
    found = next;
    // The path's folders are created here and reported once the path is
    // known; the same folder found again (the recycle bin) is reused.
    std::shared_ptr<tagFolderInfo> existing;
    auto name = std::make_shared<std::u16string>(component);
    if (find_child(current, name, false, find_folders, nullptr, &existing) && ntfs_part(existing.get()) &&
        ntfs_part(existing.get())->own == next) {
      current = std::static_pointer_cast<tagNtfsFolderInfoEx>(existing);
      continue;
    }
    auto folder = std::make_shared<tagNtfsFolderInfoEx>();
    folder->parent = current;
    folder->ntfs().own = next;
    folder->ntfs().parent_record = current->ntfs().own;
    folder->name = name;
    current->folders.emplace(folder->name, folder);
    collector.register_folder(folder);
    current = folder;
  }
  return found;
}

}  // namespace kr::ntfs
