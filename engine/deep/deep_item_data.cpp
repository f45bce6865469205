#include "engine/deep/deep_item_data.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>

#include "engine/core/copy.h"
#include "engine/core/le.h"
#include "engine/core/recover_impl.h"
#include "platform/text/wformat.h"

namespace kr {

namespace {

// Reads of a rebuilt item; its 64 clusters could otherwise reach 2 GiB.
constexpr uint64_t kLargestItemRead = uint64_t{4} << 20;

}  // namespace

bool place_item_runs(const recover_impl& volume, const tagFileInfo& item, uint64_t unit_bytes,
                     const cluster_placement& place, std::vector<placed_piece>* out) {
  out->clear();
  const uint64_t begin = volume.start();
  uint64_t end = 0;
  if (add_overflows(begin, volume.volume_bytes(), &end))
    end = UINT64_MAX;
  uint64_t left = item.size;
  for (size_t i = 0; i < item.runs.size() && left > 0; ++i) {
    const run& r = item.runs[i];
    std::optional<uint64_t> offset = place ? place(r.start) : std::nullopt;
    if (!offset)
      return false;
    uint64_t length = 0;
    if (i + 1 == item.runs.size() || mul_overflows(r.count, unit_bytes, &length) || length > left)
      length = left;
    if (*offset < begin || *offset > end || length > end - *offset)
      return false;
    if (length > 0)
      out->push_back({*offset, length});
    left -= length;
  }
  return left == 0;
}

bool copy_placed_pieces(recover_impl& volume, const std::vector<placed_piece>& pieces, uint64_t size, int destination,
                        int* error) {
  const uint16_t sector = volume.sector_bytes() ? volume.sector_bytes() : 512;
  const uint64_t rounded = (std::min(size, kLargestItemRead) + sector - 1) / sector * sector;
  const uint64_t buffer_bytes = std::max<uint64_t>(rounded, sector);
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[buffer_bytes]);
  if (!buffer) {
    *error = ENOMEM;
    return false;
  }
  controllerimpl* controller = volume.recovery_controller();
  uint64_t done = 0;
  for (const placed_piece& piece : pieces) {
    if (done >= size || (controller && controller->is_cancelled()))
      break;
    const uint64_t length = std::min(piece.length, size - done);
    const uint64_t got =
        copy_range(volume.recovery_fd(), buffer.get(), piece.offset, length, static_cast<uint32_t>(buffer_bytes),
                   descriptor_sink, &destination, controller, error, sector);
    done += got;
    if (got != length)
      break;
  }
  if (done != size && *error == 0)
    *error = EIO;
  return done == size;
}

void append_pieces_json(const std::vector<placed_piece>& pieces, std::string* out) {
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i)
      *out += ',';
    *out += vq::text::nformat("{\"o\":%I64d, \"l\":%I64d}", pieces[i].offset, pieces[i].length);
  }
}

bool recover_placed_item(recover_impl& volume, const tagFileInfo& item, uint64_t unit_bytes,
                         const cluster_placement& place, int destination, int* error, uint64_t valid_bytes) {
  std::vector<placed_piece> pieces;
  if (volume.recovery_fd() < 0 || !place_item_runs(volume, item, unit_bytes, place, &pieces)) {
    *error = ENXIO;
    return false;
  }
  const uint64_t valid = std::min(valid_bytes, item.size);
  if (!copy_placed_pieces(volume, pieces, valid, destination, error))
    return false;
  // The zeros beyond the valid length are a hole: skipped over here, made
  // part of the file by the length its creator sets.
  return deliver_hole(item.size - valid, descriptor_sink, &destination, error) == item.size - valid;
}

void placed_item_extents(const recover_impl& volume, const tagFileInfo& item, uint64_t unit_bytes,
                         const cluster_placement& place, std::string* out) {
  std::vector<placed_piece> pieces;
  if (place_item_runs(volume, item, unit_bytes, place, &pieces))
    append_pieces_json(pieces, out);
}

}  // namespace kr
