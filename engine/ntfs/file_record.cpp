#include "engine/ntfs/file_record.h"

#include <algorithm>

#include "engine/core/byte_reader.h"
#include "platform/text/utf.h"

namespace kr::ntfs {

fixup_result apply_fixups(std::span<uint8_t> block) {
  fixup_result result;
  const uint64_t size = block.size();
  result.intact = static_cast<uint32_t>(size);
  if (size <= 510 || size < 8)
    return result;
  uint16_t usa_offset = load_le16(block.data() + 4);
  uint16_t usa_count = load_le16(block.data() + 6);
  if (usa_offset > size - 6 || usa_count < 2)
    return result;
  uint64_t strides = std::min<uint64_t>(usa_count - 1u, size / kFixupStride);
  // The array itself must lie inside the block; without it the ends of the
  // strides cannot be repaired and no stride can be trusted.
  if (!range_fits(usa_offset, (strides + 1) * 2, size)) {
    result.torn = true;
    result.intact = 0;
    return result;
  }
  const uint8_t* usa = block.data() + usa_offset;
  for (uint64_t i = 1; i <= strides; ++i) {
    uint8_t* end = block.data() + i * kFixupStride - 2;
    if (end[0] != usa[0] || end[1] != usa[1]) {
      result.torn = true;
      result.intact = static_cast<uint32_t>((i - 1) * kFixupStride);
      break;
    }
    end[0] = usa[2 * i];
    end[1] = usa[2 * i + 1];
    result.u = usa_offset + 2;
  }
  return result;
}

bool known_attribute_type(uint32_t type) { return type != 0 && type <= kLastKnownType && type % 0x10 == 0; }

uint32_t attribute_view::type() const {
  auto* h = layout_at<attribute_header>(bytes_, 0);
  return h ? h->type.get() : 0;
}

bool attribute_view::non_resident() const {
  auto* h = layout_at<attribute_header>(bytes_, 0);
  return h && h->non_resident != 0;
}

uint16_t attribute_view::flags() const {
  auto* h = layout_at<attribute_header>(bytes_, 0);
  return h ? h->flags.get() : 0;
}

uint16_t attribute_view::attribute_id() const {
  auto* h = layout_at<attribute_header>(bytes_, 0);
  return h ? h->instance.get() : 0;
}

bool attribute_view::unnamed() const {
  auto* h = layout_at<attribute_header>(bytes_, 0);
  return h && h->name_length == 0;
}

std::u16string attribute_view::name() const {
  std::u16string out;
  auto* h = layout_at<attribute_header>(bytes_, 0);
  if (!h || h->name_length == 0)
    return out;
  ByteReader r(bytes_);
  if (!r.utf16(h->name_offset.get(), h->name_length, &out))
    out.clear();
  return out;
}

bool attribute_view::named(std::u16string_view wanted) const {
  std::u16string n = name();
  return !n.empty() && vq::text::equals_ignore_case(n, wanted);
}

bool attribute_view::value_valid() const {
  auto* a = layout_at<resident_attribute>(bytes_, 0);
  return a && a->header.non_resident == 0 && range_fits(a->value_offset.get(), a->value_length.get(), bytes_.size());
}

std::span<const uint8_t> attribute_view::value() const {
  if (!value_valid())
    return {};
  auto* a = layout_at<resident_attribute>(bytes_, 0);
  return bytes_.subspan(a->value_offset.get(), a->value_length.get());
}

uint32_t attribute_view::value_offset() const {
  auto* a = layout_at<resident_attribute>(bytes_, 0);
  return a ? a->value_offset.get() : 0;
}

const nonresident_attribute* attribute_view::nonresident() const {
  auto* a = layout_at<nonresident_attribute>(bytes_, 0);
  return a && a->header.non_resident ? a : nullptr;
}

namespace {

// Where the run list starts: the stored offset, or right after the name (or
// the header) when the offset is 0.
uint64_t run_list_offset(const nonresident_attribute& a) {
  uint64_t offset = a.runs_offset.get();
  if (offset != 0)
    return offset;
  if (a.header.name_length)
    return a.header.name_offset.get() + 2u * a.header.name_length;
  return sizeof(nonresident_attribute);
}

// The end of a run list within `bytes` (after its terminating 0), or 0 when
// the list does not end inside them.
uint64_t run_list_end(std::span<const uint8_t> bytes, uint64_t position) {
  while (position < bytes.size()) {
    uint8_t header = bytes[position];
    if (header == 0)
      return position + 1;
    position += 1 + (header & 0x0F) + (header >> 4);
  }
  return 0;
}

uint64_t round_up(uint64_t v, uint64_t to) { return (v + to - 1) / to * to; }

// The length of a damaged attribute recomputed from its content, bounded by
// `available` bytes; 0 when that is not possible.
uint64_t recompute_length(std::span<const uint8_t> available) {
  auto* h = layout_at<attribute_header>(available, 0);
  if (!h)
    return 0;
  if (h->non_resident) {
    auto* a = layout_at<nonresident_attribute>(available, 0);
    if (!a)
      return 0;
    uint64_t start = run_list_offset(*a);
    uint64_t end = run_list_end(available, start);
    if (end == 0)
      return 0;
    return round_up(start + round_up(end - start, 4), 8);
  }
  auto* r = layout_at<resident_attribute>(available, 0);
  if (!r)
    return 0;
  return round_up(uint64_t{r->value_offset.get()} + r->value_length.get(), 8);
}

}  // namespace

std::span<const uint8_t> attribute_view::run_list() const {
  auto* a = nonresident();
  if (!a)
    return {};
  uint64_t offset = run_list_offset(*a);
  if (offset >= bytes_.size())
    return {};
  return bytes_.subspan(static_cast<size_t>(offset));
}

attribute_walk::attribute_walk(std::span<const uint8_t> record, uint32_t first_offset, uint32_t limit,
                               bool repair_lengths)
    : record_(record),
      position_(first_offset),
      limit_(static_cast<uint32_t>(std::min<uint64_t>(limit, record.size()))),
      repair_(repair_lengths) {}

bool attribute_walk::next(attribute_view* out) {
  if (done_)
    return false;
  // An attribute starting within 4 bytes of the end has no room for a type.
  if (position_ + 4 >= limit_) {
    done_ = true;
    return false;
  }
  std::span<const uint8_t> available = record_.subspan(static_cast<size_t>(position_), limit_ - position_);
  uint32_t type = load_le32(available.data());
  auto* h = layout_at<attribute_header>(available, 0);
  if (type == kEndOfAttributes || !known_attribute_type(type) || !h || h->length.get() == 0) {
    done_ = true;
    return false;
  }
  uint64_t length = h->length.get();
  if (length > available.size() || length < sizeof(attribute_header)) {
    length = repair_ ? recompute_length(available) : 0;
    if (length < sizeof(attribute_header) || length > available.size()) {
      done_ = true;
      return false;
    }
  }
  *out = attribute_view(available.first(static_cast<size_t>(length)), static_cast<uint32_t>(position_));
  position_ += length;
  return true;
}

uint64_t decode_runs(std::span<const uint8_t> list, uint64_t max_clusters, uint64_t total_clusters,
                     std::vector<run>* out) {
  uint64_t decoded = 0;
  int64_t start = 0;
  size_t p = 0;
  while (decoded < max_clusters && p < list.size() && list[p] != 0) {
    unsigned length_bytes = list[p] & 0x0F;
    unsigned offset_bytes = list[p] >> 4;
    if (length_bytes == 0 || length_bytes > 8 || offset_bytes > 8 ||
        !range_fits(p + 1, length_bytes + offset_bytes, list.size()))
      break;
    uint64_t count = 0;
    for (unsigned i = 0; i < length_bytes; ++i)
      count |= static_cast<uint64_t>(list[p + 1 + i]) << (8 * i);
    if (count == 0 || count > static_cast<uint64_t>(INT64_MAX))
      break;
    if (offset_bytes == 0) {
      out->push_back({0, count});
    } else {
      uint64_t raw = 0;
      for (unsigned i = 0; i < offset_bytes; ++i)
        raw |= static_cast<uint64_t>(list[p + 1 + length_bytes + i]) << (8 * i);
      if (offset_bytes < 8 && (raw >> (8 * offset_bytes - 1)) & 1)
        raw |= ~uint64_t{0} << (8 * offset_bytes);  // sign-extend from the top byte
      int64_t next = 0;
      // Cluster 0 holds the boot sector: no data run starts there.
      if (__builtin_add_overflow(start, static_cast<int64_t>(raw), &next) || next <= 0 ||
          static_cast<uint64_t>(next) >= total_clusters)
        break;
      start = next;
      uint64_t room = total_clusters - static_cast<uint64_t>(start);
      if (count > room) {
        out->push_back({static_cast<uint64_t>(start), room});
        decoded += room;
        break;
      }
      out->push_back({static_cast<uint64_t>(start), count});
    }
    if (add_overflows(decoded, count, &decoded))
      break;
    p += 1 + length_bytes + offset_bytes;
  }
  return decoded;
}

uint64_t effective_size(const nonresident_attribute& a) {
  int64_t real = static_cast<int64_t>(a.real_size.get());
  int64_t allocated = static_cast<int64_t>(a.allocated_size.get());
  int64_t initialized = static_cast<int64_t>(a.initialized_size.get());
  int64_t size = real;
  if (real < 0 || (allocated > 0 && real > allocated))
    size = initialized;
  if (size == 0 && real == 0 && initialized == 0)
    size = allocated;
  return size < 0 ? 0 : static_cast<uint64_t>(size);
}

uint64_t piece_clusters(const nonresident_attribute& a, uint64_t size, uint32_t cluster_bytes) {
  uint64_t lowest = a.lowest_vcn.get();
  uint64_t highest = a.highest_vcn.get();
  if (highest >= lowest && highest < (uint64_t{1} << 62))
    return highest - lowest + 1;
  if (cluster_bytes == 0)
    return 0;
  return size / cluster_bytes + (size % cluster_bytes ? 1 : 0);
}

bool read_record_header(std::span<const uint8_t> record, record_header* out) {
  auto* h = layout_at<file_record_header>(record, 0);
  if (!h || h->magic.get() != kFileMagic)
    return false;
  out->own = h->record_number.get();
  out->base = record_number(h->base_record_low.get(), h->base_record_high.get());
  out->extension = out->base != 0 || h->base_sequence.get() != 0;
  out->link_count = static_cast<int16_t>(h->link_count.get());
  out->flags = h->flags.get();
  out->first_attribute = h->attributes_offset.get();
  return true;
}

}  // namespace kr::ntfs
