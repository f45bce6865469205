#include "engine/raw/raw_recover.h"

#include <cerrno>
#include <new>

#include "engine/core/engine_state.h"
#include "engine/core/fs_factory.h"

namespace kr {

raw_recover::raw_recover(int fd, uint64_t sector_count, uint16_t sector_size, uint64_t start)
    : recover_impl(fd, nullptr, start, true),
      sector_count_(sector_count),
      sector_size_(sector_size ? sector_size : 512) {
  log_volume(u"raw", sector_size_, sector_count_);
}

bool raw_recover::scan(std::shared_ptr<tagFolderInfo>*, const char16_t* path) {
  if (!deep_)
    return false;
  if (path)
    set_scan_path(path);
  // No quick scan and no question to the host: the deep scan is the scan.
  host_notify(deep_scan_start, 0);
  if (!run_deep_scan())
    return false;
  if (scan_controller_ && !scan_controller_->is_cancelled())
    host_notify(deep_scan_complete, 0);
  return true;
}

int raw_recover::fs_type() const { return fs_kind_none; }

uint64_t raw_recover::volume_bytes() const {
  uint64_t bytes = 0;
  return mul_overflows(sector_count_, sector_size_, &bytes) ? UINT64_MAX : bytes;
}

void raw_recover::get_geometry(int* fd, uint64_t* start, uint64_t* sector_count) const {
  if (fd)
    *fd = scan_fd();
  if (start)
    *start = start_;
  if (sector_count)
    *sector_count = sector_count_;
}

uint64_t raw_recover::cluster_offset(uint64_t cluster) const {
  uint64_t bytes = 0;
  return mul_overflows(cluster, sector_size_, &bytes) ? 0 : bytes;
}

std::unique_ptr<recover_impl> make_raw_volume(int fd, uint64_t sector_count, uint16_t sector_size, uint64_t start) {
  return std::unique_ptr<recover_impl>(new (std::nothrow) raw_recover(fd, sector_count, sector_size, start));
}

}  // namespace kr
