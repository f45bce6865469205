// The host's per-item requests on an NTFS volume: recovery to a file, whole
// reads into memory, extents, full paths, and the plausibility check of a
// candidate boot sector.

#include <algorithm>
#include <cerrno>
#include <new>

#include "engine/core/byte_reader.h"
#include "engine/core/engine_state.h"
#include "engine/core/parent_walk.h"
#include "engine/core/volume_io.h"
#include "engine/ntfs/file_record.h"
#include "engine/ntfs/ntfs_file_data.h"
#include "engine/ntfs/ntfs_recover.h"
#include "platform/text/utf.h"
#include "platform/text/wformat.h"

namespace kr::ntfs {

namespace {

bool encrypted(const tagFileInfo& item) {
  const tagNtfsBaseInfo* n = ntfs_part(&item);
  return n && (n->data_flags & kAttributeEncrypted);
}

}  // namespace

uint64_t ntfs_recover::copy_runs(int fd, const std::vector<run>* runs, uint64_t size, data_sink sink,
                                 void* sink_context, controllerimpl* controller, int* error, bool) {
  if (!runs)
    return 0;
  return stream_runs(io(fd, controller), *runs, size, {}, sink, sink_context, error, 64);
}

bool ntfs_recover::recover_quick_item(tagFileInfo& item, const char16_t* destination, int* error) {
  if (item.size != 0 && encrypted(item)) {
    // Without the key the clusters are ciphertext: no file is better than a
    // wrong one.
    *error = EACCES;
    log_msg(u"encrypted file is not recovered\n");
    if (recovery_controller_ && recovery_controller_->is_cancelled())
      recovery_controller_->notify();
    return false;
  }
  return recover_impl::recover_quick_item(item, destination, error);
}

// The data of an item: its runs, or the record that holds it (resident data,
// or data named by the record's attribute list).
uint64_t ntfs_recover::item_capacity() const { return uint64_t{UINT32_MAX} * geometry_.cluster_bytes; }

uint64_t ntfs_recover::stream_item_data(int fd, tagFileInfo& item, data_sink sink, void* context,
                                        controllerimpl* controller, int* error) {
  const tagNtfsBaseInfo* n = ntfs_part(&item);
  if (item.runs.empty())
    return n ? read_record_data(fd, n->own, sink, context, item.size, controller, error, journal_version(item)) : 0;
  stream_form form;
  if (n)
    form = {n->data_flags, n->compression_unit};
  // A damaged length gets what its runs hold up to the volume's size, and no
  // hole beyond it.
  uint64_t length = damaged_size(item) ? std::min(item.size, readable_bytes()) : item.size;
  return stream_runs(io(fd, controller), item.runs, length, form, sink, context, error, 64);
}

void ntfs_recover::extents_json(const std::shared_ptr<tagFileInfo>& item, std::string* out) {
  if (!item || !out || item->origin != 0 || !has_usable_extents(*item))
    return;
  out->assign(1, '[');
  append_item_extents(io(preview_fd(), nullptr), mft_source(preview_fd(), mft_runs()), *item, out);
  out->push_back(']');
}

std::u16string ntfs_recover::drive_prefix(tagFileInfo* item) {
  if (lookup_item(item->identity()))
    return {};
  std::shared_ptr<tagFolderInfo> top;
  auto climb = [&top, this](const std::shared_ptr<tagFolderInfo>& folder) {
    if (lookup_item(folder->identity()))
      return false;
    top = folder;
    return true;
  };
  // A restored path has its own drive; a chain that never reaches its top is
  // not known to start at the drive.
  if (walk_up(item->parent.lock(), folder_parent, climb).end != walk_end::top)
    return {};
  const tagNtfsBaseInfo* record = top ? ntfs_part(top.get()) : ntfs_part(item);
  if (!record || record->parent_record != kRootRecord)
    return {};
  // An item whose chain ends below the root without reaching it: the drive
  // (the scan path's first component) stands for the root.
  const std::u16string& path = scan_path();
  std::u16string drive = path.substr(0, path.find_first_of(u"\\/"));
  return drive.empty() ? std::u16string() : drive + u'\\';
}

int ntfs_recover::full_path(tagFileInfo* item, char16_t* buffer, uint32_t count) {
  if (!item || !item->name || !buffer)
    return 0;
  if (item->origin != 0 && item->origin != 2)
    return recover_impl::full_path(item, buffer, count);
  const std::u16string prefix = drive_prefix(item);
  if (prefix.empty())
    return recover_impl::full_path(item, buffer, count);
  // The common path builder writes the rest after the drive, or nothing when
  // it does not fit; the drive then goes in front.
  const uint32_t p = static_cast<uint32_t>(prefix.size());
  char16_t probe = 0;
  const bool room = count > p;
  int rest = recover_impl::full_path(item, room ? buffer + p : &probe, room ? count - p : 0);
  if (rest <= 0)
    return rest;
  uint64_t needed = uint64_t{p} + static_cast<uint64_t>(rest);
  if (needed > INT32_MAX)
    return 0;
  if (count >= needed)
    std::copy(prefix.begin(), prefix.end(), buffer);
  return static_cast<int>(needed);
}

bool ntfs_recover::verify_root(uint16_t sector_size) {
  if (scan_fd() <= 0 || !boot_ || !geometry_ok_ || boot_->ntfs().bytes_per_sector.get() != sector_size)
    return false;
  uint32_t length = std::max<uint32_t>(geometry_.record_size, sector_size);
  std::vector<uint8_t> record(length);
  uint64_t offset = cluster_offset(geometry_.mft_cluster);
  if (read_at(scan_fd(), record.data(), offset, length) != static_cast<int64_t>(length))
    return false;
  record.resize(geometry_.record_size);
  record_header header;
  if (!read_record_header(record, &header))
    return false;
  fixup_result fixups = apply_fixups(record);
  if (header.own != 0 || header.base != 0)
    return false;
  attribute_walk walk(record, header.first_attribute, fixups.intact, false);
  attribute_view a;
  while (walk.next(&a)) {
    if (a.type() != kFileName)
      continue;
    auto* fn = layout_at<file_name_value>(a.value(), 0);
    std::u16string name;
    ByteReader r(a.value());
    if (fn && r.utf16(sizeof(file_name_value), fn->name_length, &name) && vq::text::equals_ignore_case(name, u"$MFT"))
      return true;
  }
  return false;
}

}  // namespace kr::ntfs
