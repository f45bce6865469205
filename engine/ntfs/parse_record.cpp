#include "engine/ntfs/parse_record.h"

#include "engine/core/byte_reader.h"
#include "engine/core/sector_bitmap.h"
#include "engine/ntfs/file_node_info.h"
#include "engine/ntfs/file_record.h"

namespace kr::ntfs {

namespace {

constexpr int16_t kUnknownNames = 0x7FFF;  // placeholder until the base record gives its count

// What one record contributes, gathered during the attribute walk.
struct record_state {
  const parse_context& context;
  std::span<uint8_t> record;
  record_header header;
  uint64_t key = 0;
  bool deleted = false;
  bool directory = false;
  std::shared_ptr<attribute_list> aggregator;
  std::shared_ptr<tagNtfsFileInfoEx> file;
  std::shared_ptr<tagNtfsFolderInfoEx> folder;
  bool reused = false;
  int names_here = 0;
  name_ptr second_name;
  std::span<const uint8_t> standard_info;
};

tagNtfsBaseInfo* simple_item(record_state& s) {
  if (s.file)
    return &s.file->ntfs();
  if (s.folder)
    return &s.folder->ntfs();
  return nullptr;
}

void choose_aggregator(record_state& s) {
  file_node_info* collector = s.context.collector;
  if (!collector)
    return;
  attribute_list_mgr& mgr = collector->manager();
  const int16_t links = s.header.link_count;
  const uint64_t own = s.header.own;
  const uint64_t base = s.header.base;
  const uint32_t cb = s.context.io.geometry.cluster_bytes;
  if (base == 0) {
    // A base record joins the aggregator its extension records started,
    // whatever its link count (a deleted base record counts 0 links).
    if ((s.aggregator = mgr.find(own))) {
      int32_t expected = links - (kUnknownNames - s.aggregator->expected_names());
      s.aggregator->set_expected_names(static_cast<int16_t>(expected));
      s.aggregator->set(attribute_list::flag_base_seen);
    } else if (links > 2) {
      s.aggregator = std::make_shared<attribute_list>(own, links, s.context.origin, true, cb);
      mgr.add(s.aggregator);
    }
  } else if (links <= 0) {
    if ((s.aggregator = mgr.find(base))) {
      s.aggregator->set_expected_names(static_cast<int16_t>(s.aggregator->expected_names() + links));
    } else if (base > own) {
      s.aggregator = std::make_shared<attribute_list>(base, kUnknownNames, s.context.origin, false, cb);
      mgr.add(s.aggregator);
    }
  }
}

void start_simple_item(record_state& s) {
  attribute_list_mgr* mgr = s.context.collector ? &s.context.collector->manager() : nullptr;
  if (s.directory) {
    if (mgr && (s.folder = mgr->parked_folder(s.key)))
      s.reused = true;
    else
      s.folder = std::make_shared<tagNtfsFolderInfoEx>();
    s.folder->ntfs().own = s.key;
    if (s.deleted)
      s.folder->deleted = 1;
  } else {
    if (mgr && (s.file = mgr->parked_file(s.key)))
      s.reused = true;
    else
      s.file = std::make_shared<tagNtfsFileInfoEx>();
    s.file->ntfs().own = s.key;
    if (s.deleted)
      s.file->deleted = 1;
    s.file->origin = s.context.origin;
  }
}

void mark(record_state& s, const std::vector<run>& runs, uint64_t size) {
  if (s.context.bitmap && size > 0)
    s.context.bitmap->mark_runs(&runs, static_cast<int64_t>(std::min<uint64_t>(size, INT64_MAX)));
}

// Values read against the end of the record: the attribute must start early
// enough for a whole value of this kind.
bool below_value_bound(const record_state& s, const attribute_view& a) {
  return s.record.size() > 72 && a.offset() < s.record.size() - 72;
}

void on_standard_information(record_state& s, const attribute_view& a) {
  std::span<const uint8_t> value = a.value();
  if (!below_value_bound(s, a) || value.size() < 0x24)
    return;
  s.standard_info = value;
  ByteReader r(value);
  if (tagNtfsBaseInfo* n = simple_item(s)) {
    n->creation = r.u64(0x00);
    n->modification = r.u64(0x08);
    n->access = r.u64(0x18);
    n->attributes = r.u32(0x20);
  } else if (s.aggregator && r.u64(0x00) != 0) {
    s.aggregator->set_standard_information(value);
  }
}

// Moves the simple item parsed so far into a new aggregator: the record turned
// out to be part of a larger item.
void start_aggregator_from_list(record_state& s) {
  attribute_list_mgr& mgr = s.context.collector->manager();
  s.aggregator = std::make_shared<attribute_list>(s.key, s.header.link_count, s.context.origin, s.header.base == 0,
                                                  s.context.io.geometry.cluster_bytes);
  mgr.add(s.aggregator);
  if (s.standard_info.size() >= 8 && load_le64(s.standard_info.data()) != 0)
    s.aggregator->set_standard_information(s.standard_info);
  if (s.folder) {
    s.aggregator->set(attribute_list::flag_directory);
    if (s.folder->deleted)
      s.aggregator->set(attribute_list::flag_deleted);
    if (s.folder->name && !s.folder->name->empty())
      s.aggregator->add_name(s.folder->ntfs().parent_record, s.folder->name);
    if (s.second_name)
      s.aggregator->add_name(s.folder->ntfs().parent_record, s.second_name);
    if (s.reused)
      mgr.remove_pending_folder(s.key);
  } else if (s.file) {
    if (s.file->deleted)
      s.aggregator->set(attribute_list::flag_deleted);
    if (s.file->name && !s.file->name->empty())
      s.aggregator->add_name(s.file->ntfs().parent_record, s.file->name);
    if (s.second_name)
      s.aggregator->add_name(s.file->ntfs().parent_record, s.second_name);
    if (s.reused)
      mgr.remove_pending_file(s.key);
  }
  s.file.reset();
  s.folder.reset();
  s.second_name.reset();
  s.reused = false;
}

void on_attribute_list(record_state& s, const attribute_view& a) {
  if (!s.context.collector)
    return;
  if (!s.aggregator)
    start_aggregator_from_list(s);
  s.aggregator->set(attribute_list::flag_has_list);
  if (!a.unnamed())
    return;
  if (auto* nr = a.nonresident()) {
    uint64_t size = effective_size(*nr);
    std::vector<run> runs;
    decode_runs(a.run_list(), piece_clusters(*nr, size, s.context.io.geometry.cluster_bytes),
                s.context.io.geometry.total_clusters, &runs);
    read_attribute_list(s.context.io, runs, size, s.aggregator.get());
    if (!s.aggregator->has(attribute_list::flag_deleted))
      mark(s, runs, size);
  } else {
    parse_attribute_list(a.value(), s.aggregator.get());
  }
}

void on_file_name(record_state& s, const attribute_view& a) {
  std::span<const uint8_t> value = a.value();
  auto* fn = layout_at<file_name_value>(value, 0);
  if (!below_value_bound(s, a) || !fn)
    return;
  ++s.names_here;
  if (fn->name_space == kDosNamespace) {
    if (s.aggregator)
      s.aggregator->count_dos_name();
    return;
  }
  auto name = std::make_shared<std::u16string>();
  ByteReader r(value);
  if (!r.utf16(sizeof(file_name_value), fn->name_length, name.get()))
    return;
  uint64_t parent = record_number(fn->parent_low.get(), fn->parent_high.get());
  if (s.aggregator) {
    s.aggregator->add_name(parent, std::move(name));
    return;
  }
  tagNtfsBaseInfo* n = simple_item(s);
  name_ptr& current = s.file ? s.file->name : s.folder->name;
  if (!current || current->empty()) {
    current = std::move(name);
    n->parent_record = parent;
  } else {
    s.second_name = std::move(name);
  }
}

void on_data(record_state& s, const attribute_view& a) {
  if (!a.unnamed())
    return;  // named streams are not reported
  data_piece piece;
  piece.record = s.header.own;
  if (auto* nr = a.nonresident()) {
    piece.lowest_vcn = nr->lowest_vcn.get();
    piece.size = piece.lowest_vcn == 0 ? effective_size(*nr) : 0;
    piece.form.flags = a.flags();
    piece.form.compression_unit = static_cast<uint8_t>(std::min<uint16_t>(nr->compression_unit.get(), 255));
    uint64_t clusters = piece_clusters(*nr, piece.size, s.context.io.geometry.cluster_bytes);
    decode_runs(a.run_list(), clusters, s.context.io.geometry.total_clusters, &piece.runs);
    uint64_t marked_bytes = piece.size;
    if (piece.lowest_vcn != 0 && s.context.io.geometry.cluster_bytes &&
        mul_overflows(clusters, s.context.io.geometry.cluster_bytes, &marked_bytes))
      marked_bytes = UINT64_MAX;
    if (s.file) {
      // Pieces past VCN 0 can only be placed by an aggregator.
      if (piece.lowest_vcn != 0)
        return;
      s.file->size = piece.size;
      s.file->runs = std::move(piece.runs);
      s.file->runs.shrink_to_fit();
      s.file->ntfs().data_flags = piece.form.flags;
      s.file->ntfs().compression_unit = piece.form.compression_unit;
      if (!s.file->deleted && should_mark_data(s.context.collector, *s.file))
        mark(s, s.file->runs, s.file->size);
    } else if (s.aggregator) {
      if (!s.aggregator->has(attribute_list::flag_deleted))
        mark(s, piece.runs, marked_bytes);
      s.aggregator->add_data(std::move(piece));
    }
    return;
  }
  if (!a.value_valid())
    return;
  piece.resident = true;
  piece.size = a.value().size();
  if (s.file)
    s.file->size = piece.size;
  else if (s.aggregator)
    s.aggregator->add_data(std::move(piece));
}

void on_index_allocation(record_state& s, const attribute_view& a) {
  auto* nr = a.nonresident();
  if (!s.folder || s.folder->deleted || !s.context.bitmap || !nr || !a.named(u"$I30"))
    return;
  const tagNtfsBaseInfo& n = s.folder->ntfs();
  if ((n.own < kFirstUserRecord && n.own != kRootRecord) ||
      (n.own >= kFirstUserRecord && file_node_info::is_system_record(n.parent_record)))
    return;
  uint64_t size = effective_size(*nr);
  std::vector<run> runs;
  decode_runs(a.run_list(), piece_clusters(*nr, size, s.context.io.geometry.cluster_bytes),
              s.context.io.geometry.total_clusters, &runs);
  mark(s, runs, size);
}

void walk_attributes(record_state& s, uint32_t limit) {
  attribute_walk walk(s.record, s.header.first_attribute, limit);
  attribute_view a;
  while (walk.next(&a)) {
    switch (a.type()) {
      case kStandardInformation: on_standard_information(s, a); break;
      case kAttributeList: on_attribute_list(s, a); break;
      case kFileName: on_file_name(s, a); break;
      case kData: on_data(s, a); break;
      case kIndexAllocation: on_index_allocation(s, a); break;
      default: break;
    }
  }
}

void finish_file(record_state& s) {
  file_node_info& collector = *s.context.collector;
  auto& file = s.file;
  bool complete = file->name && !file->name->empty() && file->size > 0 && s.names_here >= s.header.link_count;
  if (!complete) {
    collector.manager().park_file(s.key, file, s.second_name);
    return;
  }
  uint64_t parent = file->ntfs().parent_record;
  if (s.reused)
    collector.manager().remove_pending_file(s.key);
  collector.add_file(parent, file);
  if (s.second_name)
    collector.add_file(parent, clone_file_with_name(*file, s.second_name));
}

void finish_folder(record_state& s) {
  file_node_info& collector = *s.context.collector;
  auto& folder = s.folder;
  bool complete = folder->name && !folder->name->empty() && s.names_here >= s.header.link_count;
  if (!complete) {
    collector.manager().park_folder(s.key, folder, s.second_name);
    return;
  }
  uint64_t parent = folder->ntfs().parent_record;
  if (s.reused)
    collector.manager().remove_pending_folder(s.key);
  collector.add_folder(parent, folder);
  if (s.second_name)
    collector.add_folder(parent, clone_folder_with_name(*folder, s.second_name));
}

void finish_aggregator(record_state& s) {
  attribute_list& agg = *s.aggregator;
  agg.try_emit(*s.context.collector);
  if (!agg.has(attribute_list::flag_emitted))
    return;
  // A deleted file still waiting for data named by its list stays, so that
  // later extension records can add to it.
  bool waiting = agg.has(attribute_list::flag_deleted) && !agg.has(attribute_list::flag_directory) &&
                 !agg.record_map_empty() && agg.runs_empty() &&
                 !agg.has(attribute_list::flag_resident_in_listed_record);
  if (!waiting)
    s.context.collector->manager().erase(agg.key());
}

}  // namespace

uint64_t parse_file_record(std::span<uint8_t> record, std::shared_ptr<tagNtfsFileInfoEx>* file_out,
                           std::shared_ptr<tagNtfsFolderInfoEx>* folder_out, const parse_context& context) {
  record_state s{context, record};
  if (!read_record_header(record, &s.header))
    return 0;
  fixup_result fixups = apply_fixups(record);
  if (s.header.first_attribute >= record.size())
    return 0;
  // Only strides whose check bytes matched are read: a torn record keeps
  // what was written together with its header.
  uint32_t limit = fixups.intact;
  if (uint64_t{s.header.first_attribute} + 4 > limit)
    return s.header.own;
  uint32_t first_type = load_le32(record.data() + s.header.first_attribute);
  if (static_cast<int32_t>(first_type) > static_cast<int32_t>(kData) || first_type == kEndOfAttributes)
    return s.header.own;
  // An extension record of $MFT keys to record 0, never to itself: it would
  // be listed as a file named "$MFT".
  s.key = s.header.extension ? s.header.base : s.header.own;
  s.deleted = !(s.header.flags & kRecordInUse);
  s.directory = s.header.flags & kRecordDirectory;
  choose_aggregator(s);
  if (file_out)
    file_out->reset();
  if (folder_out)
    folder_out->reset();
  if (!s.aggregator) {
    start_simple_item(s);
  } else if (s.header.base == 0) {
    if (s.directory)
      s.aggregator->set(attribute_list::flag_directory);
    if (s.deleted)
      s.aggregator->set(attribute_list::flag_deleted);
  }
  walk_attributes(s, limit);
  if (context.collector) {
    if (s.file)
      finish_file(s);
    else if (s.folder)
      finish_folder(s);
    if (s.aggregator)
      finish_aggregator(s);
  }
  if (file_out)
    *file_out = s.file;
  if (folder_out)
    *folder_out = s.folder;
  return s.header.own;
}

bool should_mark_data(const file_node_info* collector, const tagNtfsFileInfoEx& file) {
  uint64_t n = file.ntfs().own;
  uint64_t p = file.ntfs().parent_record;
  if (n == 0 || n == 1 || !collector)
    return true;
  if (n < kFirstUserRecord || file_node_info::is_system_record(p))
    return false;
  if (n < kReservedRecordLimit && collector->is_skipped_record(n))
    return false;
  if (p != kRootRecord && p < kReservedRecordLimit && collector->is_skipped_record(p))
    return false;
  return true;
}

}  // namespace kr::ntfs
