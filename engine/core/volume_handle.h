// The opaque handle the host holds for an opened volume or region.
//
// The root of the last scan is swapped under a mutex: entry points that read
// records (recovery, extents, paths) keep a reference to the tree for as long
// as they run, so a new scan replacing it never frees records under them.
#pragma once

#include <memory>
#include <mutex>

#include "engine/core/recover_impl.h"

struct volume_handle {
  std::unique_ptr<kr::recover_impl> volume;

  std::shared_ptr<kr::tagFolderInfo> root() {
    std::lock_guard guard(root_mutex);
    return root_;
  }
  void set_root(std::shared_ptr<kr::tagFolderInfo> root) {
    std::shared_ptr<kr::tagFolderInfo> old;
    {
      std::lock_guard guard(root_mutex);
      old = std::move(root_);
      root_ = std::move(root);
    }
    // `old` is released here, outside the lock.
  }

 private:
  std::mutex root_mutex;
  std::shared_ptr<kr::tagFolderInfo> root_;
};

namespace kr {

// A handle over a region without file system, built without probing.
volume_handle* open_raw_region(int fd, uint16_t sector_size, uint64_t start, uint64_t length);

}  // namespace kr
