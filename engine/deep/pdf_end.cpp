#include "engine/deep/pdf_end.h"

#include <string.h>  // memmem

#include <algorithm>
#include <cstring>

namespace kr {

namespace {

constexpr uint8_t kMarker[] = {'%', '%', 'E', 'O', 'F'};

bool line_break(uint8_t c) { return c == '\r' || c == '\n'; }

}  // namespace

void pdf_end_search::begin() {
  active_ = true;
  end_ = 0;
  open_ = line_end::none;
  tail_ = {};
}

void pdf_end_search::take_sector(const uint8_t* sector, uint32_t bytes, uint64_t offset) {
  if (!active_)
    return;
  if (!sector || bytes < tail_.size()) {
    // A zero-filled sector holds no marker and ends an open line.
    open_ = line_end::none;
    tail_ = {};
    return;
  }
  take_line_end(sector, bytes, offset);
  // A line break and a marker across the boundary with the sector before.
  std::array<uint8_t, 2 * kTailBytes> joined{};
  std::copy(tail_.begin(), tail_.end(), joined.begin());
  std::copy(sector, sector + tail_.size(), joined.begin() + tail_.size());
  for (uint64_t k = 0; k < tail_.size(); ++k) {
    if (line_break(joined[k]) && std::memcmp(joined.data() + k + 1, kMarker, sizeof kMarker) == 0) {
      const uint64_t in_sector = k + 1 + sizeof kMarker - tail_.size();
      marker_ends(offset + in_sector, sector + in_sector, bytes - in_sector);
    }
  }
  const uint8_t* at = sector + 1;
  const uint8_t* stop = sector + bytes;
  while (const void* found = memmem(at, static_cast<size_t>(stop - at), kMarker, sizeof kMarker)) {
    const auto* p = static_cast<const uint8_t*>(found);
    const uint64_t in_sector = static_cast<uint64_t>(p - sector) + sizeof kMarker;
    if (line_break(p[-1]))
      marker_ends(offset + in_sector, sector + in_sector, bytes - in_sector);
    at = p + 1;
  }
  std::copy(stop - tail_.size(), stop, tail_.begin());
}

void pdf_end_search::marker_ends(uint64_t after, const uint8_t* rest, uint64_t count) {
  end_ = after;
  open_ = line_end::any;
  take_line_end(rest, count, after);
}

void pdf_end_search::take_line_end(const uint8_t* p, uint64_t count, uint64_t at) {
  for (; open_ != line_end::none && count > 0; ++p, --count, ++at) {
    if (*p == '\n') {
      end_ = at + 1;
      open_ = line_end::none;
    } else if (*p == '\r' && open_ == line_end::any) {
      end_ = at + 1;
      open_ = line_end::after_cr;
    } else {
      open_ = line_end::none;
    }
  }
}

}  // namespace kr
