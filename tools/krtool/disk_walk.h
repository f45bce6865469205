// The volumes of a whole disk for `krtool --disk`: each partition of the
// disk's table on its own, opened as a volume at its first sector, then the
// rest of it and the space between partitions searched with the engine's
// region search. Without a table the whole disk is searched from `from` on.
// A volume that claims more than its partition holds therefore never hides
// the partitions after it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/kr_api.h"

namespace krtool {

struct DiskVolume {
  volume_handle* handle = nullptr;
  int partition = 0;  // number in the partition table; 0 outside any partition
};

// Opens the volumes of "\\.\PhysicalDrive0" (the caller maps it) from byte
// `from` on, in disk order. The caller closes them.
std::vector<DiskVolume> open_disk_volumes(EngineApi& api, controllerimpl* ctl, uint64_t from);

}  // namespace krtool
