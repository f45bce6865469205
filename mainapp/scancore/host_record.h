// A result record the engine handed over (host_fileinfo, the same layout as
// host_folderinfo), owned by the host from the data callback on. It goes back
// to the allocator it came from, host_free, however it ends: stored in the
// result tree, refused as a duplicate, or dropped with a task that never ran.
#pragma once

#include <memory>

#include "engine/kr_api.h"

// The host's side of the engine's alloc and free callbacks (the program's
// general heap).
void* host_alloc(uint32_t size);
void host_free(void* block);

struct HostRecordDeleter {
  void operator()(host_fileinfo* record) const { host_free(record); }
};
using HostRecord = std::unique_ptr<host_fileinfo, HostRecordDeleter>;
