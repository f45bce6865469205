// The identity of a node or item of the result tree: the engine volume
// handle of its tree, its status group (0 for the volume root) and the
// engine item context (a group root uses its group id, the volume root the
// volume handle). Handles and contexts are pointer-sized on this platform,
// so the two of them are kept whole. All three compare together.
#pragma once

#include <cstdint>

struct ScanItemComKey {
  uintptr_t volume = 0;
  uint32_t group = 0;
  uintptr_t context = 0;
  friend bool operator==(const ScanItemComKey&, const ScanItemComKey&) = default;
};
