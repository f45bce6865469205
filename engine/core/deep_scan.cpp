#include "engine/core/deep_scan.h"

namespace kr {

// Carving is not part of the engine yet: the stage runs and finds nothing.
bool run_deep_scan(recover_impl&) { return true; }

}  // namespace kr
