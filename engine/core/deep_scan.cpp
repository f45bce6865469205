#include "engine/core/deep_scan.h"

namespace kr {

void scan_sector::run() { static_cast<void>(volume_); }

bool scan_sector::recover_file(tagFileInfo&, const char16_t*, int*) { return false; }

}  // namespace kr
