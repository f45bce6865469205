#include "engine/ntfs/ntfs_stream.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>

#include "engine/core/engine_state.h"
#include "engine/core/volume_io.h"
#include "engine/ntfs/attribute_list.h"
#include "engine/ntfs/file_record.h"
#include "engine/ntfs/lznt1.h"
#include "engine/ntfs/ntfs_file_data.h"

namespace kr::ntfs {

namespace {

constexpr uint64_t kMaxChunkBytes = 16u << 20;
constexpr uint64_t kMaxUnitBytes = 4u << 20;

bool cancelled(const volume_io& io) { return io.controller && io.controller->is_cancelled(); }

void set_error(int* slot, int error) {
  if (slot && *slot == 0)
    *slot = error;
}

// Reads [offset, offset + count) of the volume in full.
bool read_exact(const volume_io& io, uint8_t* buffer, uint64_t offset, uint64_t count, int* error_slot) {
  uint64_t done = 0;
  while (done < count) {
    uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(count - done, 1u << 30));
    int64_t got = read_at(io.fd, buffer + done, offset + done, piece);
    if (got <= 0) {
      set_error(error_slot, errno ? errno : EIO);
      return false;
    }
    done += static_cast<uint64_t>(got);
  }
  return true;
}

bool range_in_volume(const volume_io& io, uint64_t offset, uint64_t length) {
  return offset >= io.start && range_fits(offset - io.start, length, io.geometry.volume_bytes);
}

// Walks a run list cluster range by cluster range, in VCN order.
class run_cursor {
 public:
  explicit run_cursor(const std::vector<run>& runs) : runs_(runs) {}

  // The next piece of at most `max` clusters: its first cluster (0 for a
  // hole) and its length; false at the end of the runs.
  bool next(uint64_t max, uint64_t* lcn, uint64_t* count) {
    while (index_ < runs_.size() && used_ >= runs_[index_].count) {
      ++index_;
      used_ = 0;
    }
    if (index_ >= runs_.size() || max == 0)
      return false;
    const run& r = runs_[index_];
    *count = std::min(max, r.count - used_);
    *lcn = r.start == 0 ? 0 : r.start + used_;
    used_ += *count;
    return true;
  }

 private:
  const std::vector<run>& runs_;
  size_t index_ = 0;
  uint64_t used_ = 0;
};

uint64_t stream_plain(const volume_io& io, const std::vector<run>& runs, uint64_t length, data_sink sink, void* context,
                      int* error_slot, uint32_t buffer_clusters) {
  uint64_t cb = io.geometry.cluster_bytes;
  uint16_t sb = io.geometry.bytes_per_sector ? io.geometry.bytes_per_sector : 512;
  uint64_t buffer_size = std::min<uint64_t>(cb * buffer_clusters, kMaxChunkBytes);
  if (length < buffer_size)
    buffer_size = (length + sb - 1) / sb * sb;
  buffer_size = std::max<uint64_t>(buffer_size, sb);
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[buffer_size]);
  if (!buffer) {
    set_error(error_slot, ENOMEM);
    return 0;
  }
  uint64_t remaining = length;
  for (const run& r : runs) {
    if (remaining == 0 || cancelled(io))
      break;
    uint64_t bytes = 0;
    if (mul_overflows(r.count, cb, &bytes))
      bytes = UINT64_MAX;
    // A run never yields more than it holds: a list shorter than the size
    // gives a short copy, not the clusters after its end.
    uint64_t n = std::min(bytes, remaining);
    uint64_t done = 0;
    if (r.start == 0) {
      done = deliver_hole(n, sink, context, error_slot);
    } else {
      uint64_t offset = 0;
      if (!cluster_position(io, r.start, &offset) || !range_in_volume(io, offset, n)) {
        set_error(error_slot, EIO);
        log_msg(u"run outside volume: cluster %I64u count %I64u\n", r.start, r.count);
        break;
      }
      done = copy_range(io.fd, buffer.get(), offset, n, static_cast<uint32_t>(buffer_size), sink, context,
                        io.controller, error_slot, sb);
    }
    remaining -= done;
    if (done < n)
      break;
  }
  return length - remaining;
}

// Reads the clusters of one compression unit; false when a piece cannot be
// read. `real` counts the clusters that are on disk (the rest are holes).
bool read_unit(const volume_io& io, run_cursor& cursor, uint64_t unit_clusters, uint8_t* buffer, uint64_t* covered,
               uint64_t* real, int* error_slot) {
  *covered = 0;
  *real = 0;
  uint64_t lcn = 0, count = 0;
  while (*covered < unit_clusters && cursor.next(unit_clusters - *covered, &lcn, &count)) {
    if (lcn != 0) {
      // Clusters on disk come first in a unit; holes only at its end.
      if (*real != *covered)
        return false;
      uint64_t offset = 0;
      uint64_t bytes = count * io.geometry.cluster_bytes;
      if (!cluster_position(io, lcn, &offset) || !range_in_volume(io, offset, bytes)) {
        set_error(error_slot, EIO);
        return false;
      }
      if (!read_exact(io, buffer + *real * io.geometry.cluster_bytes, offset, bytes, error_slot))
        return false;
      *real += count;
    }
    *covered += count;
  }
  return true;
}

uint64_t stream_compressed(const volume_io& io, const std::vector<run>& runs, uint64_t length, uint8_t unit_shift,
                           data_sink sink, void* context, int* error_slot) {
  uint64_t cb = io.geometry.cluster_bytes;
  if (unit_shift == 0 || unit_shift > 16 || (cb << unit_shift) > kMaxUnitBytes) {
    set_error(error_slot, EIO);
    log_msg(u"unsupported compression unit: %d\n", unit_shift);
    return 0;
  }
  uint64_t unit_clusters = uint64_t{1} << unit_shift;
  uint64_t unit_bytes = cb * unit_clusters;
  std::unique_ptr<uint8_t[]> raw(new (std::nothrow) uint8_t[unit_bytes]);
  std::unique_ptr<uint8_t[]> plain(new (std::nothrow) uint8_t[unit_bytes]);
  if (!raw || !plain) {
    set_error(error_slot, ENOMEM);
    return 0;
  }
  run_cursor cursor(runs);
  uint64_t remaining = length;
  while (remaining > 0 && !cancelled(io)) {
    uint64_t covered = 0, real = 0;
    if (!read_unit(io, cursor, unit_clusters, raw.get(), &covered, &real, error_slot) || covered == 0)
      break;
    const uint8_t* out = raw.get();
    if (real == 0) {
      out = nullptr;  // a unit of holes only
    } else if (real < unit_clusters) {
      // Fewer clusters on disk than the unit holds: the unit is compressed.
      if (!lznt1_decompress({raw.get(), real * cb}, {plain.get(), unit_bytes})) {
        set_error(error_slot, EIO);
        log_msg(u"corrupt compressed unit at %I64u bytes\n", length - remaining);
        break;
      }
      out = plain.get();
    } else if (covered < unit_clusters) {
      break;  // the runs end inside a stored unit: its rest is unknown
    }
    uint64_t n = std::min(remaining, unit_bytes);
    if (out ? !sink(out, static_cast<uint32_t>(n), context, 4, error_slot)
            : deliver_hole(n, sink, context, error_slot) < n)
      break;
    remaining -= n;
  }
  return length - remaining;
}

}  // namespace

bool cluster_position(const volume_io& io, uint64_t cluster, uint64_t* offset) {
  std::optional<uint64_t> in_volume = io.geometry.cluster_offset(cluster);
  return in_volume && *in_volume < io.geometry.volume_bytes && !add_overflows(*in_volume, io.start, offset);
}

uint64_t stream_runs(const volume_io& io, const std::vector<run>& runs, uint64_t length, stream_form form,
                     data_sink sink, void* context, int* error_slot, uint32_t buffer_clusters) {
  if (length == 0 || !sink || io.geometry.cluster_bytes == 0)
    return 0;
  if (form.flags & kAttributeEncrypted) {
    // The clusters hold ciphertext; handing it out as the file would be wrong.
    set_error(error_slot, EACCES);
    log_msg(u"encrypted data is not recovered\n");
    return 0;
  }
  if ((form.flags & kAttributeCompressed) && form.compression_unit != 0)
    return stream_compressed(io, runs, length, form.compression_unit, sink, context, error_slot);
  return stream_plain(io, runs, length, sink, context, error_slot, buffer_clusters);
}

bool read_mft_record(const volume_io& io, const std::vector<run>& mft_runs, uint64_t record, std::vector<uint8_t>* out,
                     uint64_t* offset_out, int* error_slot) {
  uint64_t rs = io.geometry.record_size;
  uint64_t cb = io.geometry.cluster_bytes;
  uint64_t position = 0;
  if (rs == 0 || cb == 0 || mft_runs.empty() || mul_overflows(record, rs, &position))
    return false;
  out->assign(rs, 0);
  // Skip to the run holding the record's first cluster; a record larger than
  // a cluster may continue in the next run.
  uint64_t vcn = position / cb;
  uint64_t skip = position % cb;
  run_cursor cursor(mft_runs);
  uint64_t lcn = 0, count = 0;
  while (vcn > 0) {
    if (!cursor.next(vcn, &lcn, &count))
      return false;
    vcn -= count;
  }
  uint64_t done = 0;
  bool first = true;
  while (done < rs) {
    uint64_t clusters_needed = (skip + rs - done + cb - 1) / cb;
    if (!cursor.next(clusters_needed, &lcn, &count) || lcn == 0)
      return false;
    uint64_t offset = 0;
    if (!cluster_position(io, lcn, &offset))
      return false;
    offset += skip;
    uint64_t n = std::min(rs - done, count * cb - skip);
    if (!range_in_volume(io, offset, n) || !read_exact(io, out->data() + done, offset, n, error_slot))
      return false;
    if (first && offset_out)
      *offset_out = offset;
    first = false;
    done += n;
    skip = 0;
  }
  return true;
}

uint64_t stream_record_data(const volume_io& io, std::span<const uint8_t> record, uint32_t intact, uint64_t limit,
                            data_sink sink, void* context, int* error_slot, std::vector<uint64_t>* data_records) {
  record_header header;
  if (!read_record_header(record, &header))
    return 0;
  attribute_walk walk(record, header.first_attribute, intact);
  attribute_view a;
  while (walk.next(&a)) {
    if (cancelled(io))
      return 0;
    if (a.type() == kAttributeList && data_records && a.unnamed()) {
      list_data_records(io, header.own, a, data_records);
      continue;
    }
    if (a.type() != kData || !a.unnamed())
      continue;
    if (auto* nr = a.nonresident()) {
      uint64_t size = effective_size(*nr);
      if (size == 0 || nr->lowest_vcn.get() != 0)
        continue;
      std::vector<run> runs;
      decode_runs(a.run_list(), piece_clusters(*nr, size, io.geometry.cluster_bytes), io.geometry.total_clusters,
                  &runs);
      stream_form form{a.flags(), static_cast<uint8_t>(std::min<uint16_t>(nr->compression_unit.get(), 255))};
      return stream_runs(io, runs, limit ? std::min(limit, size) : size, form, sink, context, error_slot);
    }
    std::span<const uint8_t> value = a.value();
    if (value.empty())
      continue;
    return sink(value.data(), static_cast<uint32_t>(value.size()), context, 4, error_slot) ? value.size() : 0;
  }
  return 0;
}

uint64_t read_record_data(const volume_io& io, const std::vector<run>& mft_runs, uint64_t record, uint64_t limit,
                          data_sink sink, void* context, int* error_slot, std::set<uint64_t>* visited,
                          const tagNtfsFileInfoEx* version) {
  record_source source = [&](uint64_t number, std::vector<uint8_t>* out, uint64_t* offset, int* error) {
    return read_mft_record(io, mft_runs, number, out, offset, error);
  };
  return read_record_data(io, source, record, limit, sink, context, error_slot, visited, version);
}

}  // namespace kr::ntfs
