#include "engine/deep/deep_collectors.h"

namespace kr {

std::unique_ptr<deep_collector> make_ntfs_sector_collector(recover_impl&) { return nullptr; }

}  // namespace kr
