// The two exported functions of libKr.so and the entry points of EngineApi.
// Nothing throws across this boundary: every failure is a null handle, false,
// 0 or -1, a host_error code or an abort event.

#include <algorithm>
#include <cerrno>
#include <new>
#include <string>

#include "engine/core/detect.h"
#include "engine/core/engine_state.h"
#include "engine/core/exports.h"
#include "engine/core/fs_factory.h"
#include "engine/core/volume_handle.h"
#include "engine/core/volume_io.h"
#include "engine/kr_api.h"
#include "platform/fd/fd_io.h"
#include "platform/locale/oem_code_page.h"
#include "platform/text/codepage.h"
#include "platform/text/wformat.h"

namespace kr {
namespace {

// The sector size the opens work with: 4096 when the device says so, else
// 512, logged with `prefix` ("" or "raw ").
uint16_t opened_sector_size(int fd, const char16_t* prefix) {
  if (probe_sector_size(fd) == kLargeSectorBytes) {
    log_msg(u"%smaybe 4kn sector\n", prefix);
    return kLargeSectorBytes;
  }
  log_msg(u"%s512e sector\n", prefix);
  return kSmallSectorBytes;
}

volume_handle* open_descriptor(int fd_scan, int fd_recovery, int fd_preview, uint64_t* start, uint64_t end,
                               controllerimpl* ctl) noexcept {
  try {
    uint16_t ss = opened_sector_size(fd_scan, u"");
    return find_boot_sector(fd_scan, fd_recovery, fd_preview, start, end, ss, ctl);
  } catch (...) {
    return nullptr;
  }
}

volume_handle* open_device_path(const std::u16string& path, uint64_t* start, uint64_t end, controllerimpl* ctl) {
  Result<device_descriptors> fds = open_volume_fds(path.c_str());
  if (!fds) {
    log_msg(u"%s 打开失败\n", path);
    return nullptr;
  }
  // The volume holds duplicates of its own; these close on return.
  return open_descriptor(fds->scan.get(), fds->recovery.get(), fds->preview.get(), start, end, ctl);
}

volume_handle* open_volume(char16_t drive_letter, controllerimpl* ctl) noexcept {
  try {
    uint64_t start = 0;
    return open_device_path(vq::text::wformat(u"\\\\.\\%c:", drive_letter), &start, 0, ctl);
  } catch (...) {
    return nullptr;
  }
}

volume_handle* open_disk(int disk_number, uint64_t* start, uint64_t end, controllerimpl* ctl) noexcept {
  try {
    return open_device_path(vq::text::wformat(u"\\\\.\\PhysicalDrive%d", disk_number), start, end, ctl);
  } catch (...) {
    return nullptr;
  }
}

void close_volume(volume_handle* h) noexcept {
  if (!h)
    return;
  try {
    h->set_root(nullptr);
    if (h->volume)
      h->volume->close();
  } catch (...) {
  }
  delete h;
}

bool start_scan(volume_handle* h, const char16_t* path, bool deep, controllerimpl* scan,
                controllerimpl* recovery) noexcept {
  if (!h || !h->volume || !scan)
    return false;
  try {
    recover_impl& v = *h->volume;
    v.set_deep(deep);
    v.set_controllers(scan, recovery);
    h->set_root(nullptr);
    std::shared_ptr<tagFolderInfo> root;
    bool ok = v.scan(&root, path);
    h->set_root(std::move(root));
    if (!ok)
      return false;
    if (scan->is_cancelled())
      scan->notify();
    return true;
  } catch (const std::bad_alloc&) {
    // Memory ran out where the scan could not test for it: the quick scan's
    // failure for every file system.
    abort_quick_scan(make_error(ErrorKind::no_memory, "out of memory"));
    return false;
  } catch (...) {
    return false;
  }
}

// A non-owning view of a host-held context.
std::shared_ptr<tagFileInfo> context_record(void* context) {
  return std::shared_ptr<tagFileInfo>(std::shared_ptr<tagFileInfo>(), static_cast<tagFileInfo*>(context));
}

bool recover_item(volume_handle* h, void* context, const char16_t* destination) noexcept {
  host_notify(recovery_begin, 0);
  if (!context || !h || !h->volume) {
    host_notify(recovery_abort, 0);
    return false;
  }
  try {
    std::shared_ptr<tagFolderInfo> keep = h->root();
    std::shared_ptr<void> owner = h->volume->records_owner();
    int error = 0;
    bool ok = h->volume->recover_file(context_record(context), destination, &error);
    if (!ok && error == ENOSPC)
      log_msg(u"recover_item: the destination is full");
    host_notify(recovery_complete, ok ? 0.0f : static_cast<float>(error));
    return ok;
  } catch (...) {
    host_notify(recovery_complete, 12.0f);  // ENOMEM: the only thing the engine throws
    return false;
  }
}

uint64_t item_size(void* context) noexcept { return context ? static_cast<tagFileInfo*>(context)->size : 0; }

int fs_kind(volume_handle* h) noexcept { return h && h->volume ? h->volume->fs_type() : 0; }

int volume_descriptors(volume_handle* h, int* fd_recovery, int* fd_preview) noexcept {
  if (!h || !h->volume)
    return 0;
  // The interface's "none" is 0.
  if (fd_recovery)
    *fd_recovery = std::max(h->volume->recovery_fd(), 0);
  if (fd_preview)
    *fd_preview = std::max(h->volume->preview_fd(), 0);
  return std::max(h->volume->scan_fd(), 0);
}

uint64_t volume_start(volume_handle* h) noexcept { return h && h->volume ? h->volume->start() : 0; }

volume_handle* open_raw(int fd, uint64_t start, uint64_t length) noexcept {
  if (fd == 0)
    return nullptr;
  auto* handle = new (std::nothrow) volume_handle();
  if (!handle)
    return nullptr;
  try {
    uint16_t ss = opened_sector_size(fd, u"raw ");
    handle->volume = make_raw_volume(fd, length / ss, ss, start);
    // Items of the region are copied and previewed through descriptors of
    // their own, as on every other volume.
    if (handle->volume) {
      handle->volume->adopt_recovery_fd(vq::platform::duplicate_fd(fd));
      handle->volume->adopt_preview_fd(vq::platform::duplicate_fd(fd));
    }
  } catch (...) {
  }
  return handle;
}

const char16_t* item_name(void* context) noexcept {
  if (!context)
    return nullptr;
  auto* item = static_cast<tagFileInfo*>(context);
  // The recycle-bin pairing may swap the name on the scanning thread; the old
  // object stays alive with the volume, so its characters remain valid.
  name_ptr name = std::atomic_load(&item->name);
  return name ? name->c_str() : nullptr;
}

int item_extents_json(volume_handle* h, void* context, char* buffer, uint32_t length) noexcept {
  if (!context || !h || !h->volume)
    return -1;
  try {
    std::shared_ptr<tagFolderInfo> keep = h->root();
    std::shared_ptr<void> owner = h->volume->records_owner();
    std::string text;
    h->volume->item_extents_json(context_record(context), &text);
    if (text.empty())
      return -1;
    uint64_t n = text.size();
    if (n >= length)
      return static_cast<int>(std::min<uint64_t>(n - length + 1, INT32_MAX));
    if (!buffer)
      return -1;
    std::copy(text.begin(), text.end(), buffer);
    buffer[n] = 0;
    return 0;
  } catch (...) {
    return -1;
  }
}

int item_path(volume_handle* h, void* context, char16_t* buffer, int count) noexcept {
  if (!h || !h->volume || !context || !buffer || count < 0)
    return 0;
  auto* item = static_cast<tagFileInfo*>(context);
  if (!item->name)
    return 0;
  try {
    std::shared_ptr<tagFolderInfo> keep = h->root();
    std::shared_ptr<void> owner = h->volume->records_owner();
    return h->volume->full_path(item, buffer, static_cast<uint32_t>(count));
  } catch (...) {
    return 0;
  }
}

bool deep_scan_enabled(volume_handle* h) noexcept { return h && h->volume && h->volume->deep(); }

}  // namespace
}  // namespace kr

extern "C" {

__attribute__((visibility("default"))) int initialize(HostCallbacks* host, EngineApi* api) noexcept {
  // The table is checked first and stored only when it is usable: a failed
  // call must not leave the engine calling into a half-filled table.
  if (!host)
    return 0;
  if (!host->notify || !host->data || !host->alloc || !host->free || !host->log || !host->host_error)
    return -1;
  if (!api)
    return -2;
  kr::set_host(host);
  // Short names decode with the code page this machine's user would have.
  // An unknown code page leaves the one in use.
  (void)vq::text::set_oem_code_page(vq::platform::system_oem_code_page());
  api->open_volume = kr::open_volume;
  api->open_disk = kr::open_disk;
  api->close_volume = kr::close_volume;
  api->start_scan = kr::start_scan;
  api->recover_item = kr::recover_item;
  api->item_size = kr::item_size;
  api->fs_kind = kr::fs_kind;
  api->open_descriptor = kr::open_descriptor;
  api->volume_descriptors = kr::volume_descriptors;
  api->volume_start = kr::volume_start;
  api->open_raw = kr::open_raw;
  api->item_name = kr::item_name;
  api->item_extents_json = kr::item_extents_json;
  api->item_path = kr::item_path;
  api->deep_scan_enabled = kr::deep_scan_enabled;
  return 1;
}

__attribute__((visibility("default"))) void shut_down() noexcept { kr::set_host(nullptr); }

}  // extern "C"
