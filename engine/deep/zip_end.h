// Where a ZIP package carved by the deep scan ends. A carved file grows over
// every unrecognised sector after its signature, so a package would carry
// whatever follows it, and archive tools, which look for the end of the
// central directory near the end of a file, could not open it. The package
// ends at its end-of-central-directory record (and the comment after it) when
// the record's central directory walks, header by header, from the package's
// own first byte to the record: a record of a nested archive, of an older
// archive in the sectors after it, or bytes that merely look like one do not.
// An archive whose record holds 64-bit escapes (ZIP64) is not ended here.
//
// One object per deep scan, used on the scanning thread. The sectors of the
// package are handed over in order; the record and the central directory are
// read through the caller's reader (positioned reads on the scan
// descriptor), which may reach into sectors not handed over yet.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/deep/positioned_reader.h"

namespace kr {

class zip_end_search {
 public:
  explicit zip_end_search(positioned_reader read) : read_(std::move(read)) {}

  // A package starts at absolute offset `start`: look for its end.
  void begin(uint64_t start);
  // The carved file closed: stop looking.
  void stop() { active_ = false; }
  bool active() const { return active_; }

  // The package's next sector (null for a zero-filled one) at absolute
  // offset `offset`. The package's end (the offset past its record and its
  // comment) once a record in this sector or one before ends it, else 0.
  uint64_t take_sector(const uint8_t* sector, uint32_t bytes, uint64_t offset);

  // Whether the record at absolute offset `record` ends the package; its end
  // in *end.
  bool record_ends_package(uint64_t record, uint64_t* end);

 private:
  // The 46 fixed bytes of a central header at `at`, from the window.
  const uint8_t* central_header(uint64_t at);

  positioned_reader read_;
  bool active_ = false;
  uint64_t start_ = 0;
  uint64_t end_ = 0;  // once found
  // The last bytes of the sector before, for a record signature across the
  // boundary.
  std::array<uint8_t, 3> tail_{};
  // A window of the central directory: most headers lie in one read.
  std::vector<uint8_t> window_;
  uint64_t window_start_ = 0;
};

}  // namespace kr
