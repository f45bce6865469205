#include "engine/exfat/entry_set.h"

#include <algorithm>

#include "engine/core/le.h"
#include "engine/core/sector_bitmap.h"

namespace kr {

using namespace exfat;

namespace {

// Entry layouts are byte arrays of alignment 1: any entry boundary of a block
// may be viewed through them once the 32 bytes are known to be there.
template <typename Layout>
const Layout& view(const uint8_t* entry) {
  return *reinterpret_cast<const Layout*>(entry);
}

size_t entry_count(std::span<const uint8_t> bytes) { return bytes.size() / kEntryBytes; }
const uint8_t* entry_at(std::span<const uint8_t> bytes, size_t index) { return bytes.data() + index * kEntryBytes; }

// The name entries after the stream extension cover NameLength characters.
bool name_fits(uint8_t name_length, uint8_t secondary_count) {
  return name_length <= uint32_t{kNameCharsPerEntry} * (secondary_count - 1u);
}

bool stream_plausible(const stream_entry& s, uint64_t cluster_end, uint64_t volume_bytes, uint32_t min_cluster) {
  uint64_t valid = s.valid_data_length.get();
  if (s.name_length == 0 || valid >= volume_bytes || s.data_length.get() >= volume_bytes)
    return false;
  uint32_t first = s.first_cluster.get();
  return valid == 0 || (first >= min_cluster && first < cluster_end);
}

bool lone_name_plausible(const uint8_t* entry) { return entry[1] == 0 && load_le16(entry + 2) != 0; }

enum class SetVerdict { bad, good, cut_off };

// The set whose file entry is entry `index`.
SetVerdict check_set(std::span<const uint8_t> block, size_t index, uint64_t cluster_end, uint64_t volume_bytes,
                     uint32_t min_cluster) {
  const size_t count = entry_count(block);
  const uint8_t secondaries = entry_at(block, index)[1];
  if (index + 1 >= count)
    return SetVerdict::cut_off;
  const uint8_t* stream = entry_at(block, index + 1);
  if (!is_stream_entry(stream[0]))
    return SetVerdict::bad;
  const stream_entry& s = view<stream_entry>(stream);
  if (!stream_plausible(s, cluster_end, volume_bytes, min_cluster) || !name_fits(s.name_length, secondaries))
    return SetVerdict::bad;
  for (size_t k = index + 2; k <= index + secondaries; ++k) {
    if (k >= count)
      return SetVerdict::cut_off;
    if (!is_name_entry(entry_at(block, k)[0]))
      return SetVerdict::bad;
  }
  return SetVerdict::good;
}

bool end_of_directory_plausible(std::span<const uint8_t> block, size_t index) {
  const uint8_t* entry = entry_at(block, index);
  if (std::any_of(entry + 1, entry + kEntryBytes, [](uint8_t b) { return b != 0; }))
    return false;
  if (index == 0)
    return false;
  const uint8_t* before = entry_at(block, index - 1);
  return is_name_entry(before[0]) && lone_name_plausible(before);
}

}  // namespace

bool validate_entry_set(std::span<const uint8_t> block, uint64_t cluster_end, uint64_t volume_bytes,
                        uint32_t min_cluster) {
  if (block.data() == nullptr || block.size() < 512)
    return false;
  const size_t count = entry_count(block);
  bool result = false;
  size_t i = 0;
  while (i < count) {
    const uint8_t* entry = entry_at(block, i);
    const uint8_t type = entry[0];
    if (is_file_entry(type)) {
      const uint8_t secondaries = entry[1];
      if (secondaries < 2)
        return false;
      // A set this close to the block's start is left to its secondaries,
      // which are tested one by one below.
      if (i * kEntryBytes < 4u * secondaries + 4u) {
        ++i;
        continue;
      }
      SetVerdict verdict = check_set(block, i, cluster_end, volume_bytes, min_cluster);
      if (verdict == SetVerdict::bad)
        return false;
      if (verdict == SetVerdict::cut_off)
        return result;
      result = true;
      i += 1u + secondaries;
    } else if (is_stream_entry(type)) {
      if (i + 1 < count && !is_name_entry(entry_at(block, i + 1)[0]))
        return false;
      if (!stream_plausible(view<stream_entry>(entry), cluster_end, volume_bytes, min_cluster))
        return false;
      result = true;
      ++i;
    } else if (is_name_entry(type)) {
      if (!lone_name_plausible(entry))
        return false;
      result = true;
      ++i;
    } else if (type == kTypeEndOfDirectory) {
      return result && end_of_directory_plausible(block, i);
    } else {
      switch (type) {
        case kTypeBitmap:
        case kTypeUpcase:
        case kTypeLabel:
        case kTypeLabelDeleted:
        case kTypeGuid:
        case kTypePadding:
        case kTypeAccessControl: ++i; break;
        default: return false;
      }
    }
  }
  return result;
}

void set_stream_fields(const stream_entry& stream, tagExFatFileInfoEx* record, const entry_set_geometry& geometry) {
  uint64_t valid = stream.valid_data_length.get();
  // The item's length is DataLength; what lies beyond ValidDataLength was
  // allocated ahead of writing and reads as zeros.
  record->size = std::max(stream.data_length.get(), valid);
  record->valid_size = valid;
  record->fat_chain = stream.flags == kFlagsFatChain;
  record->runs.clear();
  const uint32_t first = stream.first_cluster.get();
  const uint64_t cb = geometry.cluster_bytes;
  if (first < 2 || first >= geometry.cluster_end || cb == 0)
    return;
  uint64_t clusters = record->size / cb + (record->size % cb ? 1 : 0);
  if (stream.flags == kFlagsFatChain) {
    follow_cluster_chain(first, &record->runs, geometry.fat, std::max<uint64_t>(clusters, 1));
    return;
  }
  // Contiguous clusters end with the volume's last cluster.
  record->runs.push_back({first, std::min(clusters, geometry.cluster_end - first)});
}

bool entry_set_fits(std::span<const uint8_t> from_entry) {
  if (from_entry.size() < size_t{2} * kEntryBytes)
    return false;
  const uint8_t secondaries = from_entry[1];
  return secondaries >= 2 && (secondaries + size_t{1}) * kEntryBytes <= from_entry.size() &&
         is_stream_entry(from_entry[kEntryBytes]);
}

namespace {

// Reads the name of a fitting set: true when all NameLength characters were
// there.
bool read_set_name(std::span<const uint8_t> from_entry, std::u16string* name) {
  const uint8_t secondaries = from_entry[1];
  uint32_t remaining = view<stream_entry>(entry_at(from_entry, 1)).name_length;
  name->clear();
  for (size_t k = 2; k <= secondaries && remaining > 0; ++k) {
    const name_entry& n = view<name_entry>(entry_at(from_entry, k));
    uint32_t take = std::min(remaining, kNameCharsPerEntry);
    for (uint32_t c = 0; c < take; ++c)
      name->push_back(static_cast<char16_t>(n.chars[c].get()));
    remaining -= take;
  }
  return remaining == 0;
}

}  // namespace

bool parse_entry_set(std::span<const uint8_t> from_entry, tagExFatFileInfoEx* record,
                     const entry_set_geometry& geometry) {
  if (!record || !entry_set_fits(from_entry))
    return false;
  record->finfo.set_from(view<file_entry>(from_entry.data()));
  std::u16string name;
  if (!read_set_name(from_entry, &name))
    return false;
  const stream_entry& stream = view<stream_entry>(entry_at(from_entry, 1));
  record->deleted = stream.type == kTypeStreamDeleted;
  set_stream_fields(stream, record, geometry);
  record->name = std::make_shared<std::u16string>(std::move(name));
  return true;
}

bool take_secondary_entry(const uint8_t* entry, tagExFatFileInfoEx* record, const entry_set_geometry& geometry) {
  if (!entry || !record)
    return false;
  if (!record->name)
    record->name = std::make_shared<std::u16string>();
  std::u16string& name = *record->name;
  if (is_stream_entry(entry[0])) {
    const stream_entry& stream = view<stream_entry>(entry);
    record->deleted = stream.type == kTypeStreamDeleted;
    set_stream_fields(stream, record, geometry);
    // One slot more than the name: the characters still missing are the
    // slots before the last one.
    name.resize(stream.name_length + 1u, u'\0');
    return false;
  }
  if (!is_name_entry(entry[0]))
    return false;
  const size_t filled = std::min(name.find(u'\0'), name.size());
  const int64_t missing = static_cast<int64_t>(name.size()) - static_cast<int64_t>(filled) - 1;
  if (missing <= 0)
    return false;
  const name_entry& n = view<name_entry>(entry);
  const size_t take = std::min<size_t>(static_cast<size_t>(missing), kNameCharsPerEntry);
  for (size_t c = 0; c < take; ++c) {
    char16_t ch = static_cast<char16_t>(n.chars[c].get());
    if (ch == 0)
      break;
    name[filled + c] = ch;
  }
  if (missing > static_cast<int64_t>(kNameCharsPerEntry))
    return false;
  // Whole: the name ends at its first NUL, as a set read at once would.
  name.resize(std::min(name.find(u'\0'), name.size()));
  return true;
}

namespace {

void finish_record(const std::shared_ptr<tagExFatFileInfoEx>& record, entry_block_target& target) {
  record->parent = target.folder;
  if (target.folder->deleted)
    record->deleted = 1;
  if (record->finfo.is_directory()) {
    if (target.directory_queue)
      target.directory_queue->push_back(record);
  } else if (!target.report) {
    target.folder->files.emplace(record->name, record);
  } else {
    target.folder->add_file({record->name, record});
    if (target.marks && !record->deleted && record->size <= INT64_MAX)
      target.marks->mark_runs(&record->runs, static_cast<int64_t>(record->size));
  }
  target.pending->reset();
}

}  // namespace

void parse_entry_block(std::span<const uint8_t> block, const entry_set_geometry& geometry, entry_block_target& target) {
  if (block.data() == nullptr || block.empty() || !target.folder || !target.pending)
    return;
  std::shared_ptr<tagExFatFileInfoEx>& pending = *target.pending;
  const size_t count = entry_count(block);
  size_t i = 0;
  while (i < count) {
    if (target.controller && target.controller->is_cancelled())
      return;
    const uint8_t* entry = entry_at(block, i);
    const uint8_t type = entry[0];
    if (is_file_entry(type)) {
      // A new set drops an unfinished one unreported.
      pending = new_record<tagExFatFileInfoEx>();
      if (!pending)
        return;
      pending->origin = target.origin;
      if (parse_entry_set(block.subspan(i * kEntryBytes), pending.get(), geometry)) {
        finish_record(pending, target);
        i += 1u + entry[1];
        continue;
      }
      // Cut off by the block's end (or short of name entries): the stream
      // extension and names that follow are taken one by one, here or at
      // the start of the next block.
      pending = new_record<tagExFatFileInfoEx>();
      if (!pending)
        return;
      pending->origin = target.origin;
      pending->finfo.set_from(view<file_entry>(entry));
    } else if (pending && (is_stream_entry(type) || is_name_entry(type))) {
      if (take_secondary_entry(entry, pending.get(), geometry))
        finish_record(pending, target);
    }
    ++i;
  }
}

}  // namespace kr
