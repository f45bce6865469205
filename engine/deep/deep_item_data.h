// The data of an item that a directory collector of the deep scan rebuilt
// (FAT or exFAT): its runs placed on the device through the collector's
// estimated geometry, copied through the volume's recovery descriptor, and
// described as extents. Both collectors share it, so their items are read
// and described the same way.
//
// Runs hold {first cluster, count of units}; a run's bytes are count x unit,
// the last run's the rest of the size (a single run of count 0 is the whole
// item, read contiguously). Every piece must lie inside the volume: a piece
// that cannot be placed, or would leave the volume, fails the item instead
// of reading foreign bytes. Runs on the thread that recovers or describes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/records.h"

namespace kr {

class recover_impl;

struct placed_piece {
  uint64_t offset;  // absolute byte offset on the device
  uint64_t length;
};

// Absolute byte offset of a cluster; nothing when it cannot be placed.
using cluster_placement = std::function<std::optional<uint64_t>(uint64_t cluster)>;

// The item's pieces in file order, covering exactly its size; false when a
// run cannot be placed or a piece leaves the volume.
bool place_item_runs(const recover_impl& volume, const tagFileInfo& item, uint64_t unit_bytes,
                     const cluster_placement& place, std::vector<placed_piece>* out);

// Copies `size` bytes of the pieces from the volume's recovery descriptor
// into `destination` in reads of at most 4 MiB. True when all of them were
// written; otherwise the error number goes to *error (EIO when the copy came
// up short without one).
bool copy_placed_pieces(recover_impl& volume, const std::vector<placed_piece>& pieces, uint64_t size, int destination,
                        int* error);

// Appends {"o":offset, "l":length} objects, comma-separated.
void append_pieces_json(const std::vector<placed_piece>& pieces, std::string* out);

// The whole recovery of a collector's item: placed, then copied; bytes past
// `valid_bytes` (space allocated ahead of writing) are written as zeros. An
// item that cannot be placed fails with ENXIO: it is listed, but where its
// bytes lie is not known.
bool recover_placed_item(recover_impl& volume, const tagFileInfo& item, uint64_t unit_bytes,
                         const cluster_placement& place, int destination, int* error,
                         uint64_t valid_bytes = UINT64_MAX);
// The extents of a collector's item; nothing when it cannot be placed.
void placed_item_extents(const recover_impl& volume, const tagFileInfo& item, uint64_t unit_bytes,
                         const cluster_placement& place, std::string* out);

}  // namespace kr
