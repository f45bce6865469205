#include "engine/ntfs/ntfs_file_data.h"

#include <optional>

#include "engine/core/byte_reader.h"
#include "engine/ntfs/attribute_list.h"
#include "engine/ntfs/file_record.h"
#include "engine/ntfs/ntfs_layout.h"
#include "platform/text/wformat.h"

namespace kr::ntfs {

namespace {

// Records a list may name that name each other again are read once each,
// and no more than this many in all.
constexpr size_t kMaxRecordsFollowed = 256;

// One attempt on a repaired record: true when it gave what was looked for.
// The records its attribute list names for $DATA go to `listed`.
using record_attempt = std::function<bool(std::span<uint8_t> record, const fixup_result& fixups, uint64_t offset,
                                          std::vector<uint64_t>* listed)>;

// Tries `record`, then, in turn, each record its attribute list names, each
// of those the same way, until an attempt succeeds. With `version` the first
// record must still hold it and the others must be its free extension
// records.
bool follow_records(const record_source& source, uint64_t record, const tagNtfsFileInfoEx* version, bool listed,
                    std::set<uint64_t>* visited, int* error_slot, const record_attempt& attempt) {
  if (visited->size() >= kMaxRecordsFollowed || !visited->insert(record).second)
    return false;
  std::vector<uint8_t> bytes;
  uint64_t offset = 0;
  if (!source(record, &bytes, &offset, error_slot))
    return false;
  fixup_result fixups = apply_fixups(bytes);
  if (version) {
    const bool holds = listed ? free_extension_of(bytes, version->own)
                              : version->name && record_holds_version(bytes, fixups.intact, *version, *version->name);
    if (!holds)
      return false;
  }
  std::vector<uint64_t> more;
  if (attempt(bytes, fixups, offset, &more))
    return true;
  for (uint64_t other : more) {
    if (other != record && follow_records(source, other, version, true, visited, error_slot, attempt))
      return true;
  }
  return false;
}

// The sequence number that follows `sequence` when NTFS frees a record (0 is
// never used).
uint16_t next_sequence(uint16_t sequence) { return sequence == 0xFFFF ? 1 : static_cast<uint16_t>(sequence + 1); }

}  // namespace

bool record_holds_version(std::span<const uint8_t> record, uint32_t intact, const tagNtfsBaseInfo& version,
                          const std::u16string& name) {
  record_header header;
  if (!read_record_header(record, &header) || (header.flags & kRecordInUse) || header.base != 0)
    return false;
  bool named = false;
  attribute_walk walk(record, header.first_attribute, intact);
  attribute_view a;
  while (walk.next(&a)) {
    auto* fn = layout_at<file_name_value>(a.value(), 0);
    if (a.type() != kFileName || !fn || fn->name_space == kDosNamespace)
      continue;
    std::u16string own_name;
    ByteReader r(a.value());
    if (!r.utf16(sizeof(file_name_value), fn->name_length, &own_name))
      continue;
    named = true;
    if (own_name == name && record_number(fn->parent_low.get(), fn->parent_high.get()) == version.parent_record)
      return true;
  }
  if (named)
    return false;
  const uint16_t sequence = layout_at<file_record_header>(record, 0)->sequence.get();
  return sequence == version.sequence || sequence == next_sequence(version.sequence);
}

bool free_extension_of(std::span<const uint8_t> record, uint64_t base) {
  record_header header;
  return read_record_header(record, &header) && !(header.flags & kRecordInUse) && header.base == base;
}

bool data_runs_of_record(const volume_io& io, std::span<const uint8_t> record, uint32_t intact, std::vector<run>* runs,
                         uint64_t* size, std::vector<uint64_t>* data_records) {
  record_header header;
  if (!read_record_header(record, &header))
    return false;
  attribute_walk walk(record, header.first_attribute, intact);
  attribute_view a;
  while (walk.next(&a)) {
    if (a.type() == kAttributeList && data_records && a.unnamed()) {
      list_data_records(io, header.own, a, data_records);
      continue;
    }
    if (a.type() != kData || !a.unnamed())
      continue;
    if (auto* nr = a.nonresident()) {
      if (nr->lowest_vcn.get() != 0)
        continue;
      uint64_t length = effective_size(*nr);
      if (length == 0)
        length = *size;
      if (length == 0)
        continue;
      runs->clear();
      decode_runs(a.run_list(), piece_clusters(*nr, length, io.geometry.cluster_bytes), io.geometry.total_clusters,
                  runs);
      *size = length;
      return true;
    }
    if (a.value().empty())
      continue;
    runs->clear();
    *size = a.value().size();
    return true;
  }
  return false;
}

bool version_data_runs(const volume_io& io, const record_source& source, const tagNtfsFileInfoEx& version,
                       std::vector<run>* runs, uint64_t* size) {
  std::set<uint64_t> visited;
  return follow_records(
      source, version.own, &version, false, &visited, nullptr,
      [&](std::span<uint8_t> record, const fixup_result& fixups, uint64_t, std::vector<uint64_t>* listed) {
        return data_runs_of_record(io, record, fixups.intact, runs, size, listed);
      });
}

uint64_t read_record_data(const volume_io& io, const record_source& source, uint64_t record, uint64_t limit,
                          data_sink sink, void* context, int* error_slot, std::set<uint64_t>* visited,
                          const tagNtfsFileInfoEx* version) {
  std::set<uint64_t> local;
  uint64_t got = 0;
  follow_records(source, record, version, false, visited ? visited : &local, error_slot,
                 [&](std::span<uint8_t> bytes, const fixup_result& fixups, uint64_t, std::vector<uint64_t>* listed) {
                   got = stream_record_data(io, bytes, fixups.intact, limit, sink, context, error_slot, listed);
                   return got != 0;
                 });
  return got;
}

uint64_t record_data_size(const volume_io& io, const record_source& source, uint64_t record) {
  std::set<uint64_t> visited;
  std::vector<run> runs;
  uint64_t size = 0;
  const bool found = follow_records(
      source, record, nullptr, false, &visited, nullptr,
      [&](std::span<uint8_t> bytes, const fixup_result& fixups, uint64_t, std::vector<uint64_t>* listed) {
        return data_runs_of_record(io, bytes, fixups.intact, &runs, &size, listed);
      });
  return found ? size : 0;
}

bool locate_resident_data(const volume_io& io, const record_source& source, uint64_t record,
                          const tagNtfsFileInfoEx* version, resident_place* out) {
  std::set<uint64_t> visited;
  return follow_records(
      source, record, version, false, &visited, nullptr,
      [&](std::span<uint8_t> bytes, const fixup_result& fixups, uint64_t offset, std::vector<uint64_t>* listed) {
        record_header header;
        if (!read_record_header(bytes, &header))
          return false;
        attribute_walk walk(bytes, header.first_attribute, fixups.intact);
        attribute_view a;
        while (walk.next(&a)) {
          if (a.type() == kAttributeList && a.unnamed()) {
            list_data_records(io, header.own, a, listed);
          } else if (a.type() == kData && a.unnamed()) {
            if (a.non_resident())
              return false;
            if (a.value().empty())
              continue;
            *out = {offset + a.offset() + a.value_offset(), static_cast<uint32_t>(a.value().size()), offset, fixups.u};
            return true;
          }
        }
        return false;
      });
}

const tagNtfsFileInfoEx* journal_version(const tagFileInfo& item) {
  auto* file = dynamic_cast<const tagNtfsFileInfoEx*>(&item);
  return file && journal_item_without_runs(*file) ? file : nullptr;
}

uint64_t stream_item_data(const volume_io& io, const record_source& source, const tagFileInfo& item, data_sink sink,
                          void* context, int* error_slot) {
  const tagNtfsBaseInfo* n = ntfs_part(&item);
  if (item.runs.empty())
    return n ? read_record_data(io, source, n->own, item.size, sink, context, error_slot, nullptr,
                                journal_version(item))
             : 0;
  stream_form form;
  if (n)
    form = {n->data_flags, n->compression_unit};
  return stream_runs(io, item.runs, item.size, form, sink, context, error_slot, 64);
}

bool has_usable_extents(const tagFileInfo& item) {
  const tagNtfsBaseInfo* n = ntfs_part(&item);
  return item.size != 0 && !(n && (n->data_flags & (kAttributeCompressed | kAttributeEncrypted)));
}

void append_item_extents(const volume_io& io, const record_source& source, const tagFileInfo& item, std::string* out) {
  const size_t opened = out->size();
  if (!item.runs.empty()) {
    uint64_t remaining = item.size;
    for (const run& r : item.runs) {
      if (remaining == 0)
        break;
      uint64_t length = 0;
      if (mul_overflows(r.count, io.geometry.cluster_bytes, &length) || length > remaining)
        length = remaining;
      remaining -= length;
      if (out->size() > opened)
        out->push_back(',');
      // A hole has no place on the device: its bytes read as zeros. An
      // offset that does not fit lies beyond every volume.
      std::optional<uint64_t> in_volume = io.geometry.cluster_offset(r.start);
      uint64_t offset = UINT64_MAX;
      if (r.start == 0)
        *out += vq::text::nformat("{\"o\":0, \"l\":%I64u, \"sparse\":1}", length);
      else if (in_volume && !add_overflows(*in_volume, io.start, &offset))
        *out += vq::text::nformat("{\"o\":%I64u, \"l\":%I64u}", offset, length);
      else
        *out += vq::text::nformat("{\"o\":%I64u, \"l\":%I64u}", UINT64_MAX, length);
    }
    return;
  }
  const tagNtfsBaseInfo* n = ntfs_part(&item);
  resident_place place;
  if (!n || !locate_resident_data(io, source, n->own, journal_version(item), &place))
    return;
  if (place.u == 0)
    *out += vq::text::nformat("{\"o\":%I64d, \"l\":%d}", place.value_offset, place.length);
  else
    *out += vq::text::nformat("{\"o\":%I64d, \"l\":%d, \"s\":%I64d, \"u\":%d}", place.value_offset, place.length,
                              place.record_offset, place.u);
}

}  // namespace kr::ntfs
