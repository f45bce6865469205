// The path descent of a folder scan: each component of the scan path is
// looked up among the directory entry sets of the folder found before it.
#include "engine/exfat/exfat_scan.h"
#include "platform/text/utf.h"

namespace kr {

using namespace exfat;

namespace {

enum class SetMatch { incomplete, no_match, match };

// A set read whole: a directory named `name` (ignoring case) or not. Sets
// that do not fit, or whose name is not all there, are read entry by entry.
SetMatch match_entry_set(std::span<const uint8_t> from_entry, tagExFatFileInfoEx* record,
                         const entry_set_geometry& geometry, std::u16string_view name) {
  if (!record || !entry_set_fits(from_entry))
    return SetMatch::incomplete;
  if (!(load_le32(from_entry.data() + 4) & kAttributeDirectory))
    return SetMatch::no_match;
  if (!parse_entry_set(from_entry, record, geometry))
    return SetMatch::incomplete;
  return vq::text::equals_ignore_case(*record->name, name) ? SetMatch::match : SetMatch::no_match;
}

}  // namespace

std::shared_ptr<tagExFatFileInfoEx> exfat_scan::find_path_entry(const std::vector<run>& runs, int64_t size) {
  if (runs.empty() || components_.empty())
    return nullptr;
  // The set being matched; a set split across two chunks is completed in
  // the next one.
  std::shared_ptr<tagExFatFileInfoEx> found;
  bool matched = false;
  exfat_recover::ReadOptions options{.poll_cancel = false};
  volume_.read_directory(runs, size, options, [&](std::span<const uint8_t> part, uint64_t, bool follows) {
    if (!follows)
      found.reset();  // a set cut by an unreadable sector
    matched = match_path_in_block(part, &found);
    return matched;
  });
  return matched ? found : nullptr;
}

bool exfat_scan::match_path_in_block(std::span<const uint8_t> part, std::shared_ptr<tagExFatFileInfoEx>* found) {
  const entry_set_geometry geometry = volume_.set_geometry();
  const size_t count = part.size() / kEntryBytes;
  size_t i = 0;
  while (i < count) {
    const uint8_t* entry = part.data() + i * kEntryBytes;
    const uint8_t type = entry[0];
    size_t next = i + 1;
    if (is_file_entry(type)) {
      if (!(*found = new_record<tagExFatFileInfoEx>()))
        return false;
      switch (match_entry_set(part.subspan(i * kEntryBytes), found->get(), geometry, components_.front())) {
        case SetMatch::incomplete: (*found)->finfo.set_from(*reinterpret_cast<const file_entry*>(entry)); break;
        case SetMatch::match: take_path_component(found); return true;
        case SetMatch::no_match:
          found->reset();
          next = i + 1u + entry[1];
          break;
      }
    } else if (*found && type != kTypeLabel) {
      // A path component is always a directory.
      if (!(*found)->finfo.is_directory()) {
        found->reset();
      } else if ((is_stream_entry(type) || is_name_entry(type)) &&
                 take_secondary_entry(entry, found->get(), geometry)) {
        if (vq::text::equals_ignore_case(*(*found)->name, components_.front())) {
          take_path_component(found);
          return true;
        }
        found->reset();
      }
    }
    if (next >= count || part[next * kEntryBytes] == kTypeEndOfDirectory)
      return false;
    i = next;
  }
  return false;
}

void exfat_scan::take_path_component(std::shared_ptr<tagExFatFileInfoEx>* found) {
  attach_path_folder(**found);
  components_.pop_front();
  if (!components_.empty())
    *found = find_path_entry((*found)->runs, (*found)->size > INT64_MAX ? -1 : static_cast<int64_t>((*found)->size));
}

void exfat_scan::attach_path_folder(const tagExFatFileInfoEx& entry) {
  if (!current_)
    return;
  auto folder = new_record<tagExFatFolderInfoEx>();
  if (!folder)
    return;
  folder->copy_from_entry(entry);
  folder->parent = current_;
  folder->status = current_->status;
  if (current_->deleted)
    folder->deleted = 1;
  // Reported with the rest of the tree once the whole path is found.
  current_->folders.insert({folder->name, folder});
  current_ = folder;
}

}  // namespace kr
