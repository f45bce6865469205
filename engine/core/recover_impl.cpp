#include "engine/core/recover_impl.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <shared_mutex>

#include "engine/core/allocation.h"
#include "engine/core/engine_state.h"
#include "engine/core/parent_walk.h"
#include "engine/core/recycle_bin.h"
#include "engine/core/sector_bitmap.h"
#include "engine/core/volume_io.h"
#include "engine/deep/scan_sector.h"
#include "platform/device/device_io.h"
#include "platform/fd/fd_io.h"
#include "platform/text/utf.h"
#include "platform/text/wformat.h"

namespace kr {

namespace {
// A claim this far past the medium is a damaged field rather than a medium
// cut short; the report stops there so the host is not called billions of
// times (2^40 sectors are 65,536 events).
constexpr uint64_t kMostSectorsPastMediumEnd = uint64_t{1} << 40;
}  // namespace

recover_impl::recover_impl(int fd, std::shared_ptr<_boot_sector> boot, uint64_t start, bool deep)
    : deep_(deep), boot_(std::move(boot)), start_(start) {
  if (fd != 0) {
    scan_fd_ = vq::platform::duplicate_fd(fd);
    if (!scan_fd_.valid())
      log_msg(u"dup file err, orign file:%d\n", fd);
    else
      device_bytes_ = vq::device::device_bytes(scan_fd_.get());
  }
}

uint64_t recover_impl::readable_bytes() const {
  uint64_t claimed = volume_bytes();
  if (device_bytes_ == 0)
    return claimed;
  return std::min(claimed, device_bytes_ > start_ ? device_bytes_ - start_ : 0);
}

uint64_t recover_impl::readable_sectors() const {
  uint16_t sb = sector_bytes();
  uint64_t readable = readable_bytes();
  return std::min(total_sectors(), sb ? readable / sb + (readable % sb ? 1 : 0) : 0);
}

bool recover_impl::past_medium_end(uint64_t offset) const {
  const uint16_t sb = sector_bytes();
  if (sb == 0 || offset < start_)
    return false;
  const uint64_t sector = (offset - start_) / sb;
  return sector >= readable_sectors() && sector < total_sectors();
}

uint64_t recover_impl::read_sectors_in_volume(int fd, uint8_t* buffer, uint64_t offset, uint32_t count,
                                              std::vector<bool>* readable) const {
  const uint16_t sb = sector_bytes();
  const uint32_t sectors = sb ? count / sb : 0;
  // The leading sectors that lie before the medium's end; a range starting
  // outside the volume is left to read_in_volume, which refuses it.
  uint32_t held = sectors;
  if (sectors > 0 && past_medium_end(offset)) {
    held = 0;
  } else if (sectors > 0 && offset >= start_ && (offset - start_) / sb < readable_sectors()) {
    held = static_cast<uint32_t>(std::min<uint64_t>(sectors, readable_sectors() - (offset - start_) / sb));
  }
  const positioned_read read = [this, fd](uint8_t* to, uint64_t at, uint32_t n) {
    return read_in_volume(fd, to, at, n);
  };
  const uint64_t got = read_sectors_retrying(read, buffer, offset, held * sb, sb, readable);
  readable->resize(sectors, false);
  std::memset(buffer + uint64_t{held} * sb, 0, uint64_t{sectors - held} * sb);
  return got;
}

recover_impl::~recover_impl() {
  if (scan_fd_.valid() || recovery_fd_.valid() || preview_fd_.valid())
    log_msg(u"close\n");
}

void recover_impl::close() {
  log_msg(u"close\n");
  close_descriptors();
}

void recover_impl::close_descriptors() {
  scan_fd_.reset();
  recovery_fd_.reset();
  preview_fd_.reset();
}

void recover_impl::log_volume(const char16_t* kind_name, uint64_t sector_bytes, uint64_t sector_count) const {
  uint64_t first = sector_bytes ? start_ / sector_bytes : 0;
  log_msg(u"volume: %s, sectors: %I64d - %I64d, count: %I64d\n", kind_name, first, first + sector_count, sector_count);
}

void recover_impl::set_scan_path(const char16_t* path) { scan_path_ = vq::text::u16_from(path); }

Status recover_impl::begin_quick_scan(const char16_t* path, std::deque<std::u16string>* components) {
  host_notify(smart_scan_start, 0);
  // No read ever meets these sectors, so none would count them: a medium cut
  // short (an image, a disk that lost its end) is told here, once a scan.
  if (const uint64_t missing = total_sectors() - readable_sectors(); missing > 0) {
    log_msg(u"the medium ends %I64u sectors before the volume\n", missing);
    report_unreadable_sectors(std::min(missing, kMostSectorsPastMediumEnd));
  }
  if (!path)
    return {};
  set_scan_path(path);
  split_path(scan_path_, components);
  if (components->empty())
    return make_error(ErrorKind::bad_path, "scan path without a component");
  return {};
}

void recover_impl::get_geometry(int* fd, uint64_t* start, uint64_t* sector_count) const {
  if (!boot_)
    return;
  if (fd)
    *fd = scan_fd_.get();
  if (start)
    *start = start_;
  if (sector_count)
    *sector_count = total_sectors();
}

bool recover_impl::find_item_if(const std::shared_ptr<tagFolderInfo>& folder, find_predicate predicate, void* user,
                                std::shared_ptr<tagFileInfo>* file_out, std::shared_ptr<tagFolderInfo>* folder_out,
                                bool recursive) {
  return find_child_if(predicate, user, folder, file_out, folder_out, recursive);
}

bool recover_impl::find_item(const std::shared_ptr<tagFolderInfo>& folder, const name_ptr& name, bool recursive,
                             int which, std::shared_ptr<tagFileInfo>* file_out,
                             std::shared_ptr<tagFolderInfo>* folder_out) {
  return find_child(folder, name, recursive, which, file_out, folder_out);
}

void recover_impl::register_item(const void* context, std::shared_ptr<std::u16string> path) {
  std::unique_lock guard(path_lock_);
  if (context && path) {
    restored_paths_[context] = std::move(path);
    any_restored_paths_ = true;
  }
}

std::shared_ptr<std::u16string> recover_impl::lookup_item(const void* context) {
  // Most volumes have no recycled item: no lock for the question then.
  if (!any_restored_paths_)
    return nullptr;
  std::shared_lock guard(path_lock_);
  return lookup_item_locked(context);
}

std::shared_ptr<std::u16string> recover_impl::lookup_item_locked(const void* context) const {
  auto it = restored_paths_.find(context);
  return it == restored_paths_.end() ? nullptr : it->second;
}

void recover_impl::rename_item(name_ptr* slot, name_ptr name) {
  if (!slot)
    return;
  std::unique_lock guard(path_lock_);
  name_ptr old = std::atomic_load(slot);
  if (old)
    retired_names_.push_back(std::move(old));
  std::atomic_store(slot, std::move(name));
}

int recover_impl::ask_deep_scan() {
  if (scan_controller_ && scan_controller_->is_cancelled())
    return 0;
  HostCallbacks* h = host();
  if (h && h->waitfor_deep_scan)
    return h->waitfor_deep_scan();
  return 1;
}

void recover_impl::finish_quick_scan() {
  host_notify(smart_scan_complete, 0);
  if (deep_)
    run_deep_stage();
}

void recover_impl::run_deep_stage() {
  switch (ask_deep_scan()) {
    case deep_scan_answer_run:
      host_notify(deep_scan_start, 0);
      run_deep_scan();
      if (!scan_cancelled())
        host_notify(deep_scan_complete, 0);
      break;
    case deep_scan_answer_stop:
      if (scan_controller_)
        scan_controller_->cancel();
      break;
    default: break;
  }
}

bool recover_impl::run_deep_scan() {
  Result<std::shared_ptr<scan_sector>> driver =
      make_shared_checked<scan_sector>(allocation_site::deep_scan_driver, *this);
  if (driver) {
    deep_driver_ = std::move(*driver);
    try {
      Status ran = deep_driver_->run();
      if (ran)
        return true;
      log_msg(u"deep scan ended: %hs\n", ran.error().message);
    } catch (const std::bad_alloc&) {
      log_msg(u"deep scan ended: out of memory\n");
    }
  } else {
    log_msg(u"deep scan ended: %hs\n", driver.error().message);
  }
  report_host_error(host_error_no_memory);
  host_notify(deep_scan_abort, 0);
  return false;
}

bool recover_impl::recover_file(const std::shared_ptr<tagFileInfo>& item, const char16_t* destination, int* error) {
  int local_error = 0;
  int* err = error ? error : &local_error;
  *err = 0;
  errno = 0;
  if (!item)
    return false;
  if (item->origin != 0)
    return deep_driver_ && deep_driver_->recover_file(*item, destination, err);
  return recover_quick_item(*item, destination, err);
}

bool recover_impl::recover_quick_item(tagFileInfo& item, const char16_t* destination, int* error) {
  return recover_to_file(*this, item, destination, error);
}

int64_t recover_impl::read_in_volume(int fd, void* buffer, uint64_t offset, uint32_t count) const {
  uint64_t bytes = readable_bytes();
  if (offset < start_ || offset - start_ >= bytes)
    return 0;
  // A range running past the end gets what lies before it, as a device
  // gives a short read at its end.
  return read_at(fd, buffer, offset, static_cast<uint32_t>(std::min<uint64_t>(count, bytes - (offset - start_))));
}

uint64_t recover_impl::copy_runs(int fd, const std::vector<run>* runs, uint64_t size, data_sink sink,
                                 void* sink_context, controllerimpl* controller, int* error,
                                 bool /*clip_each_run: every run is clipped*/) {
  uint64_t cb = cluster_bytes();
  uint16_t sb = sector_bytes();
  if (!runs || cb == 0 || sb == 0)
    return 0;
  uint64_t buffer_size = cb * 64;
  if (size < buffer_size)
    buffer_size = size / sb * sb + sb;
  buffer_size = std::min<uint64_t>(buffer_size, uint64_t{16} << 20);  // huge clusters: cap the chunk
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[buffer_size]);
  if (!buffer)
    return 0;
  // Reads stay inside the volume: a damaged run list must not pull in the
  // bytes of a neighbouring partition.
  uint64_t volume_end = 0;
  bool bounded = readable_bytes() > 0 && !add_overflows(start_, readable_bytes(), &volume_end);
  uint64_t remaining = size;
  for (size_t i = 0; i < runs->size() && remaining > 0; ++i) {
    if (controller && controller->is_cancelled())
      break;
    const run& r = (*runs)[i];
    uint64_t offset = cluster_offset(r.start);
    uint64_t length = 0;
    if (mul_overflows(cb, r.count, &length))
      length = UINT64_MAX;
    // No run delivers more than what is left of the size, deleted or not: a
    // live file whose runs exceed its size must not come back longer.
    bool last = i + 1 == runs->size();
    if (last || length > remaining)
      length = remaining;
    if (bounded && (offset < start_ || offset >= volume_end || length > volume_end - offset)) {
      if (error)
        *error = EIO;
      log_msg(u"run outside volume: offset %I64u length %I64u\n", offset, length);
      break;
    }
    uint64_t done = copy_range(fd, buffer.get(), offset, length, static_cast<uint32_t>(buffer_size), sink, sink_context,
                               controller, error, sb);
    remaining -= std::min(done, remaining);
    log_msg(u"saveas file leave %I64d bytes to read\n", remaining);
    if (done < length)
      break;
  }
  return size - remaining;
}

bool recover_impl::damaged_size(const tagFileInfo& item) const {
  uint64_t capacity = item_capacity();
  if (item.size <= capacity)
    return false;
  log_msg(u"item claims %I64u bytes, the volume holds at most %I64u\n", item.size, capacity);
  return true;
}

uint64_t recover_impl::stream_item_data(int fd, tagFileInfo& item, data_sink sink, void* context,
                                        controllerimpl* controller, int* error) {
  std::vector<run> runs = data_runs(item);
  uint64_t size = item.size;
  if (damaged_size(item))
    size = std::min(size, run_list_bytes(runs, cluster_bytes()));
  return copy_runs(fd, &runs, size, sink, context, controller, error, item.deleted == 1);
}

bool recover_impl::read_to_buffer(int fd, tagFileInfo* item, std::unique_ptr<write_buffer_info>* out) {
  if (!item || item->size == 0 || !out)
    return false;
  auto buffer = std::unique_ptr<write_buffer_info>(new (std::nothrow) write_buffer_info(item->size));
  if (!buffer || !buffer->data)
    return false;
  // The pre-sized storage is filled from the start by append.
  uint64_t got = stream_item_data(fd, *item, append_sink, buffer.get(), scan_controller_, nullptr);
  bool complete = got == item->size && buffer->used == item->size;
  *out = std::move(buffer);
  return complete;
}

void recover_impl::item_extents_json(const std::shared_ptr<tagFileInfo>& item, std::string* out) {
  if (!item || !out)
    return;
  if (item->origin == 0)
    extents_json(item, out);
  else if (deep_driver_)
    deep_driver_->extents_json(*item, out);
}

void recover_impl::extents_json(const std::shared_ptr<tagFileInfo>& item, std::string* out) {
  if (!item || !out)
    return;
  if (item->origin != 0)
    return;  // items of the deep scan are described by its driver
  out->assign(1, '[');
  uint64_t cb = cluster_bytes();
  const std::vector<run> runs = data_runs(*item);
  uint64_t remaining = item->size;
  // A damaged item is described by what its clusters hold, never past them.
  if (item->size > item_capacity())
    remaining = std::min(remaining, run_list_bytes(runs, cb));
  for (size_t i = 0; i < runs.size() && remaining > 0; ++i) {
    const run& r = runs[i];
    uint64_t length = 0;
    if (mul_overflows(cb, r.count, &length))
      length = UINT64_MAX;
    bool last = i + 1 == runs.size();
    // A run never promises more than what is left of the size.
    if (last || length > remaining)
      length = remaining;
    remaining -= length;
    *out += vq::text::nformat(last || remaining == 0 ? "{\"o\":%I64u, \"l\":%I64u}" : "{\"o\":%I64u, \"l\":%I64u},",
                              cluster_offset(r.start), length);
  }
  *out += "]";
}

int recover_impl::full_path(tagFileInfo* item, char16_t* buffer, uint32_t count) {
  if (!item || !item->name || !buffer)
    return 0;
  // Names and restored paths are read under the lock: the recycle-bin pairing
  // may rename items while the host asks for paths.
  std::shared_lock guard(path_lock_);
  if (auto restored = lookup_item_locked(item->identity())) {
    uint64_t needed = restored->size() + 1;
    if (restored->size() < count)
      std::copy(restored->c_str(), restored->c_str() + needed, buffer);
    return static_cast<int>(needed);
  }
  // The host asks this for every item it lists: the ancestors' names are
  // gathered once (most trees are shallow) and written straight into place.
  constexpr size_t kShallow = 32;
  const std::u16string* shallow[kShallow];
  std::vector<const std::u16string*> deep;
  size_t depth = 0;
  std::shared_ptr<std::u16string> prefix;
  uint64_t total = item->name->size();
  bool unnamed = false;
  auto gather = [&](const std::shared_ptr<tagFolderInfo>& folder) {
    if (!folder->name) {
      unnamed = true;
      return false;
    }
    if ((prefix = lookup_item_locked(folder->identity()))) {
      total += prefix->size() + 1;
      return false;
    }
    if (depth < kShallow)
      shallow[depth] = folder->name.get();
    else
      deep.push_back(folder->name.get());
    ++depth;
    total += folder->name->size() + 1;
    return true;
  };
  const walk_end end = walk_up(item->parent.lock(), folder_parent, gather).end;
  if (unnamed)
    return 0;
  // A chain cut by a cycle or the depth limit gives the path of the folders
  // gathered so far.
  log_cut_walk(u"full_path", end, *item->name);
  uint64_t needed = total + 1;
  if (needed > INT32_MAX)
    return 0;
  if (count >= needed) {
    std::fill(buffer, buffer + count, u'\0');
    char16_t* at = buffer;
    auto put = [&at](const std::u16string& piece, bool separator) {
      at = std::copy(piece.begin(), piece.end(), at);
      if (separator)
        *at++ = u'\\';
    };
    if (prefix)
      put(*prefix, true);
    for (size_t k = depth; k-- > 0;)
      put(k < kShallow ? *shallow[k] : *deep[k - kShallow], true);
    put(*item->name, false);
  }
  return static_cast<int>(needed);
}

bool recover_to_file(recover_impl& volume, tagFileInfo& item, const char16_t* destination, int* error,
                     const char16_t* create_log) {
  int local_error = 0;
  int* err = error ? error : &local_error;
  *err = 0;
  errno = 0;
  destination_file file(destination, err);
  if (create_log)
    log_msg(create_log, *err);
  controllerimpl* ctl = volume.recovery_controller();
  bool ok = file.valid();
  if (ok && item.size != 0) {
    int fd = file.fd();
    uint64_t done = volume.stream_item_data(volume.recovery_fd(), item, descriptor_sink, &fd, ctl, err);
    ok = done == item.size;
    if (!ok && *err == 0)
      *err = EIO;
    // Holes were skipped over: the length makes the ones at the end part of
    // the file.
    if (const vq::platform::Status length = vq::platform::set_file_length(fd, done); !length && ok) {
      *err = length.error().os_error;
      ok = false;
    }
  }
  ok = file.valid() && file.finish(ok, err);
  if (ctl && ctl->is_cancelled())
    ctl->notify();
  return ok;
}

}  // namespace kr
