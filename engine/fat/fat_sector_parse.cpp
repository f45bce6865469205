// One FAT directory sector of the deep scan turned into records: the entry
// parse of the quick scan's walk, without a geometry, a FAT or reports.

#include <algorithm>
#include <cstring>

#include "engine/core/fat_helpers.h"
#include "engine/core/le.h"
#include "engine/fat/fat_dir_walk.h"
#include "engine/fat/fat_raw.h"
#include "engine/fat/fat_sector_records.h"
#include "platform/text/utf.h"
#include "platform/text/wformat.h"

namespace kr {

namespace {

// A long name has at most 20 entries of 13 characters; a run of long-name
// entries longer than that is no name, and starts again.
constexpr size_t kLongestLongName = 255;
// A whole 512-byte sector of long-name entries: the 8.3 entry that ends the
// name may start the next sector.
constexpr size_t kSectorOfLongName = 208;

uint64_t first_cluster(const fat_dir_entry& e) {
  return (uint64_t{e.first_cluster_high.get()} << 16) | e.first_cluster_low.get();
}

bool is_dot_entry(const fat_dir_entry& e) {
  return std::memcmp(e.name, ".          ", 11) == 0 || std::memcmp(e.name, "..         ", 11) == 0;
}

bool starts_with_ignoring_case(std::u16string_view text, std::u16string_view start) {
  return start.size() <= text.size() && vq::text::equals_ignore_case(text.substr(0, start.size()), start);
}

// The long name gets the 8.3 extension when it does not already end with it
// ("report" + REPORT~1.TXT is report.txt).
void reconcile_extension(std::u16string& name, const uint8_t* raw) {
  std::u16string base, extension;
  split_short_name(base, extension, raw);
  if (extension.empty())
    return;
  const size_t dot = name.rfind(u'.');
  const std::u16string_view after =
      dot == std::u16string::npos ? std::u16string_view() : std::u16string_view(name).substr(dot + 1);
  if (dot == std::u16string::npos || !starts_with_ignoring_case(after, extension))
    name += u'.' + extension;
}

constexpr uint8_t kDeletedSequence = 0xE5;
constexpr uint8_t kLastLongNameEntry = 0x40;
constexpr uint8_t kMostLongNameEntries = 20;

uint8_t ordinal(uint8_t sequence) { return sequence & 0x1F; }

// The checksum every long-name entry carries of the 8.3 name it belongs to.
uint8_t short_name_checksum(const uint8_t* name) {
  uint8_t sum = 0;
  for (int i = 0; i < 11; ++i)
    sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + name[i]);
  return sum;
}

// A long-name entry whose characters stop before its end holds the last
// part of its name.
bool holds_name_end(const uint8_t* raw) {
  constexpr int kCharacterOffsets[] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
  for (int at : kCharacterOffsets) {
    if (load_le16(raw + at) == 0)
      return true;
  }
  return false;
}

// Deleting an entry overwrites the first byte of its 8.3 name. The checksum
// still tells what it was, the one byte that makes the rest sum to it: the
// name was whole when that byte can begin an 8.3 name.
bool deleted_name_matches(const uint8_t* raw, uint8_t checksum) {
  uint8_t name[11];
  std::memcpy(name, raw, sizeof name);
  for (int first = 0x20; first < 0x100; ++first) {
    name[0] = static_cast<uint8_t>(first);
    if (short_name_checksum(name) == checksum)
      return first != ' ' && first != '.' && !(first >= 'a' && first <= 'z') && !is_forbidden_name_char(first) &&
             first != 0x7F && first != kDeletedSequence;
  }
  return false;
}

// Whether the name's part after its last "." begins with the 8.3 extension.
bool ends_with_short_extension(std::u16string_view name, const uint8_t* raw) {
  std::u16string base, extension;
  split_short_name(base, extension, raw);
  const size_t dot = name.rfind(u'.');
  return !extension.empty() && dot != std::u16string_view::npos &&
         starts_with_ignoring_case(name.substr(dot + 1), extension);
}

}  // namespace

bool fat_sector_records::continues_pending_entry(const uint8_t* sector, uint32_t sector_bytes) const {
  if (!sector || sector_bytes < 512 || !pending_ || pending_->name->empty())
    return false;
  const auto& e = *reinterpret_cast<const fat_dir_entry*>(sector);
  if (e.attributes == kFatAttrLongName) {
    const uint8_t sequence = sector[0];
    if (sequence & 0x40)
      return false;
    return (lfn_sequence_ & 0x1F) == (sequence & 0x1F) + 1;
  }
  std::u16string base, extension;
  split_short_name(base, extension, sector);
  if (const size_t tilde = base.rfind(u'~'); tilde != std::u16string::npos)
    base.resize(tilde);
  const std::u16string& name = *pending_->name;
  if (!starts_with_ignoring_case(name, base))
    return false;
  const size_t dot = name.rfind(u'.');
  if (dot == std::u16string::npos)
    return true;
  return starts_with_ignoring_case(std::u16string_view(name).substr(dot + 1), extension);
}

class fat_sector_parser {
 public:
  fat_sector_parser(fat_sector_records& c, uint32_t sector_bytes, uint64_t offset)
      : c_(c), sector_bytes_(sector_bytes), offset_(offset) {}

  // What the entry adds to the sector's verdict: 0 nothing, else non-zero.
  int entry(const uint8_t* raw) {
    const auto& e = *reinterpret_cast<const fat_dir_entry*>(raw);
    if (e.attributes == kFatAttrLongName) {
      long_name_entry(raw);
      return 0;
    }
    // Any other entry ends the long name gathered so far.
    std::shared_ptr<tagFatFileInfoEx> record = std::move(c_.pending_);
    const uint8_t last_sequence = c_.lfn_sequence_;
    c_.pending_.reset();
    c_.lfn_sequence_ = 0;
    if (!is_fat_entry_candidate(e, false))
      return 0;
    // "." and ".." are never the end of a long name: one left open by the
    // sector before belongs to an entry that is not here.
    if (!record || is_dot_entry(e))
      record = new_entry_record();
    if (!record)
      return 0;
    // A long name cut short (its first entries lost with a sector) or
    // belonging to another entry is no name of this file: its 8.3 name is.
    if (!record->name->empty() && !long_name_whole(raw, *record->name, last_sequence))
      record->name->clear();
    if (!record->name->empty())
      reconcile_extension(*record->name, raw);
    else
      decode_short_name(*record->name, raw);
    if (record->name->empty())
      return 0;
    if (e.attributes == kFatAttrVolumeLabel)
      return e.attributes;
    if (!(e.attributes & kFatAttrDirectory))
      add_file(e, record);
    else if (*record->name == u".")
      start_folder(e);
    else
      add_subfolder_entry(e, record->name);
    return 1;
  }

 private:
  static std::shared_ptr<tagFatFileInfoEx> new_entry_record() {
    std::shared_ptr<tagFatFileInfoEx> record = new_record<tagFatFileInfoEx>();
    if (record)
      record->origin = kOriginFatCollector;
    return record;
  }

  void long_name_entry(const uint8_t* raw) {
    const uint8_t sequence = raw[0];
    const uint8_t checksum = raw[13];
    if (!c_.pending_ || c_.pending_->name->size() >= kLongestLongName) {
      c_.pending_ = new_entry_record();
      // A live name starts with its last entry; a deleted one has lost its
      // ordinals.
      c_.lfn_in_sequence_ =
          sequence == kDeletedSequence ||
          ((sequence & kLastLongNameEntry) && ordinal(sequence) >= 1 && ordinal(sequence) <= kMostLongNameEntries);
      c_.lfn_holds_end_ = sequence == kDeletedSequence ? holds_name_end(raw) : true;
      c_.lfn_checksum_ = checksum;
    } else {
      const uint8_t before = c_.lfn_sequence_;
      const bool follows = before == kDeletedSequence
                               ? sequence == kDeletedSequence
                               : !(sequence & kLastLongNameEntry) && ordinal(sequence) + 1 == ordinal(before);
      c_.lfn_in_sequence_ = c_.lfn_in_sequence_ && follows && checksum == c_.lfn_checksum_;
    }
    if (!c_.pending_)
      return;
    prepend_lfn_entry(*c_.pending_->name, raw);
    c_.lfn_sequence_ = sequence;
  }

  // Whether the long name gathered for the 8.3 entry `raw` is all of its
  // name: every ordinal from the last down to 1, each entry with the entry's
  // checksum. A deleted name has no ordinals left: its entries agree on the
  // checksum, and its first entry holds the name's end or the name already
  // ends with the 8.3 extension.
  bool long_name_whole(const uint8_t* raw, std::u16string_view name, uint8_t last_sequence) const {
    if (!c_.lfn_in_sequence_)
      return false;
    if (last_sequence != kDeletedSequence)
      return raw[0] != kDeletedSequence && ordinal(last_sequence) == 1 && short_name_checksum(raw) == c_.lfn_checksum_;
    return raw[0] == kDeletedSequence && deleted_name_matches(raw, c_.lfn_checksum_) &&
           (c_.lfn_holds_end_ || ends_with_short_extension(name, raw));
  }

  void add_file(const fat_dir_entry& e, const std::shared_ptr<tagFatFileInfoEx>& file) {
    file->copy_entry_fields(e);
    file->size = e.size.get();
    file->runs.push_back({first_cluster(e), 0});
    if (c_.current_) {
      file->parent = c_.current_;
      c_.current_->files.emplace(file->name, file);
    } else {
      c_.orphan_files_.emplace(file->name, file);
    }
  }

  void start_folder(const fat_dir_entry& e) {
    if (c_.current_)
      c_.drop_lost_folder_if_empty(c_.current_);
    auto folder = new_record<fat_folderinfo2>();
    if (!folder)
      return;
    folder->name = std::make_shared<std::u16string>(vq::text::wformat(u"Dir%I64x", offset_ / sector_bytes_));
    folder->copy_entry_fields(e);
    folder->source_offset = offset_;
    folder->dot_cluster = first_cluster(e);
    folder->status = directory_status_path_lost;
    c_.current_ = folder;
    // A second folder claiming the same cluster (an older copy of it) is kept
    // as a lost folder, so its files are not lost.
    if (!c_.folders_by_cluster_.emplace(folder->dot_cluster, folder).second)
      c_.lost_folders_[offset_] = folder;
  }

  void add_subfolder_entry(const fat_dir_entry& e, const name_ptr& name) {
    const uint64_t cluster = first_cluster(e);
    fat_sector_records::folder_ptr& current = c_.current_;
    // Entries of a root directory: its files are shown without a folder.
    if (cluster == 3 && current && current->dot_cluster == 0 && current->dotdot_cluster == 0) {
      c_.drop_lost_folder_if_empty(current);
      current.reset();
    }
    if (current && *name == u"..")
      current->dotdot_cluster = cluster;
    else if (current)
      c_.subfolder_entries_[current->dot_cluster][cluster] = {name, e.attributes};
    else
      c_.loose_subfolder_entries_[cluster] = {name, e.attributes};
  }

  fat_sector_records& c_;
  uint32_t sector_bytes_;
  uint64_t offset_;
};

bool fat_sector_records::parse_sector(const uint8_t* sector, uint32_t sector_bytes, uint64_t offset) {
  if (!sector || sector_bytes < kFatDirEntryBytes)
    return false;
  fat_sector_parser parser(*this, sector_bytes, offset);
  int result = 0;
  for (uint32_t at = 0; at + kFatDirEntryBytes <= sector_bytes; at += kFatDirEntryBytes) {
    if (int r = parser.entry(sector + at))
      result = r;
  }
  return result != 0 || (pending_ && pending_->name->size() >= kSectorOfLongName);
}

}  // namespace kr
