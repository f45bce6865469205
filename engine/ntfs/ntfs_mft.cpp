// Locating the MFT through its own record 0 and reading it record by record.

#include <algorithm>
#include <map>
#include <new>
#include <set>

#include "engine/core/engine_state.h"
#include "engine/core/volume_io.h"
#include "engine/ntfs/file_record.h"
#include "engine/ntfs/ntfs_recover.h"
#include "engine/ntfs/parse_record.h"

namespace kr::ntfs {

namespace {

constexpr uint64_t kMaxChunkBytes = 16u << 20;

bool cancelled(const volume_io& io) { return io.controller && io.controller->is_cancelled(); }

// The unnamed $DATA pieces of one MFT record, by lowest VCN.
void collect_mft_pieces(const volume_io& io, std::span<const uint8_t> record, uint32_t intact,
                        std::map<uint64_t, std::vector<run>>* pieces, uint64_t* size, uint64_t* root,
                        attribute_list* list) {
  record_header header;
  if (!read_record_header(record, &header))
    return;
  attribute_walk walk(record, header.first_attribute, intact);
  attribute_view a;
  while (walk.next(&a)) {
    if (a.type() == kFileName && root && *root == 0) {
      // The folder holding the MFT's own name is the root.
      if (auto* fn = layout_at<file_name_value>(a.value(), 0))
        *root = record_number(fn->parent_low.get(), fn->parent_high.get());
    } else if (a.type() == kAttributeList && list && a.unnamed()) {
      load_attribute_list(io, a, list);
    } else if (a.type() == kData && a.unnamed()) {
      auto* nr = a.nonresident();
      if (!nr)
        continue;
      uint64_t vcn = nr->lowest_vcn.get();
      uint64_t piece_size = vcn == 0 ? effective_size(*nr) : 0;
      if (vcn == 0 && size)
        *size = piece_size;
      std::vector<run> runs;
      decode_runs(a.run_list(), piece_clusters(*nr, piece_size, io.geometry.cluster_bytes), io.geometry.total_clusters,
                  &runs);
      pieces->emplace(vcn, std::move(runs));
    }
  }
}

std::vector<run> join_pieces(const std::map<uint64_t, std::vector<run>>& pieces) {
  std::vector<run> out;
  uint64_t next = 0;
  for (auto& [vcn, runs] : pieces) {
    if (vcn != next)
      break;
    for (const run& r : runs) {
      out.push_back(r);
      next += r.count;
    }
  }
  return out;
}

}  // namespace

mft_layout read_mft_layout(const volume_io& io, uint64_t mft_cluster) {
  mft_layout mft;
  uint64_t offset = 0;
  uint32_t length = std::max<uint32_t>(io.geometry.record_size, io.geometry.bytes_per_sector);
  if (io.geometry.record_size == 0 || !cluster_position(io, mft_cluster, &offset))
    return mft;
  std::vector<uint8_t> record(length);
  if (read_at(io.fd, record.data(), offset, length) <= 0 || load_le32(record.data()) != kFileMagic)
    return mft;
  record.resize(io.geometry.record_size);
  fixup_result fixups = apply_fixups(record);
  std::map<uint64_t, std::vector<run>> pieces;
  attribute_list list(0, 0, 0, true, io.geometry.cluster_bytes);
  collect_mft_pieces(io, record, fixups.intact, &pieces, &mft.size, &mft.root, &list);
  mft.runs = join_pieces(pieces);
  // The MFT's own extension records hold the rest of its runs; they lie in
  // the part already known, and each one found may make the next reachable.
  std::vector<uint64_t> extension;
  list.records_with_data(&extension);
  std::set<uint64_t> pending(extension.begin(), extension.end());
  pending.erase(0);
  bool progress = true;
  while (!pending.empty() && progress) {
    progress = false;
    for (auto it = pending.begin(); it != pending.end();) {
      std::vector<uint8_t> bytes;
      if (!read_mft_record(io, mft.runs, *it, &bytes, nullptr, nullptr)) {
        ++it;
        continue;
      }
      fixup_result f = apply_fixups(bytes);
      collect_mft_pieces(io, bytes, f.intact, &pieces, nullptr, nullptr, nullptr);
      mft.runs = join_pieces(pieces);
      it = pending.erase(it);
      progress = true;
    }
  }
  uint64_t covered = run_list_bytes(mft.runs, io.geometry.cluster_bytes);
  if (covered < mft.size) {
    log_msg(u"mft runs cover %I64u of %I64u bytes\n", covered, mft.size);
    mft.size = covered;
  }
  return mft;
}

void read_mft_records(const volume_io& io, const mft_layout& mft, const parse_context& context) {
  const uint64_t rs = io.geometry.record_size;
  const uint64_t cb = io.geometry.cluster_bytes;
  if (rs == 0 || cb == 0 || !context.collector)
    return;
  uint64_t chunk = std::max<uint64_t>(std::min<uint64_t>(64 * cb, kMaxChunkBytes) / rs, 1) * rs;
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[chunk]);
  if (!buffer)
    return;
  // An unreadable sector costs only the records it lies in: reads are
  // retried piece by piece, a record at a time at most.
  const uint32_t unit = static_cast<uint32_t>(std::min<uint64_t>(io.geometry.bytes_per_sector, rs));
  const positioned_read read = [&io](uint8_t* to, uint64_t at, uint32_t count) {
    return read_at(io.fd, to, at, count);
  };
  std::vector<bool> readable;
  const uint64_t volume_end = io.start + io.geometry.volume_bytes;
  uint64_t logical = 0;  // MFT byte offset of the current run
  for (const run& r : mft.runs) {
    if (cancelled(io) || logical >= mft.size)
      break;
    uint64_t run_length = std::min(r.count * cb, mft.size - logical);
    uint64_t device = 0;
    // Whole records inside this run; one that continues in the next run is
    // read through the run list on its own.
    uint64_t first = (logical + rs - 1) / rs * rs;
    uint64_t end = (logical + run_length) / rs * rs;
    if (r.start != 0 && cluster_position(io, r.start, &device) && first < end) {
      // Records past the device's end are not there to read.
      end = std::min(end, (logical + (volume_end - device)) / rs * rs);
      uint64_t position = first;
      while (position < end && !cancelled(io)) {
        uint64_t n = std::min(chunk, end - position);
        uint64_t at = device + (position - logical);
        if (read_sectors_retrying(read, buffer.get(), at, static_cast<uint32_t>(n), unit, &readable) < n / unit)
          log_msg(u"unreadable MFT sectors in %I64u bytes at %I64u\n", n, at);
        for (uint64_t p = 0; p + rs <= n && !cancelled(io); p += rs) {
          auto begin = readable.begin() + static_cast<std::ptrdiff_t>(p / unit);
          if (std::all_of(begin, begin + static_cast<std::ptrdiff_t>(rs / unit), [](bool ok) { return ok; }))
            parse_file_record({buffer.get() + p, static_cast<size_t>(rs)}, nullptr, nullptr, context);
        }
        position += n;
      }
    }
    logical += run_length;
    if (end < logical && end + rs <= mft.size && !cancelled(io)) {
      std::vector<uint8_t> record;
      if (read_mft_record(io, mft.runs, end / rs, &record, nullptr, nullptr))
        parse_file_record(record, nullptr, nullptr, context);
    }
  }
}

}  // namespace kr::ntfs
