// Where a PDF carved by the deep scan ends. A carved file grows over every
// unrecognised sector after its signature, so a document would carry
// whatever follows it, often thousands of times its own size. A PDF's last
// line is "%%EOF"; an incremental update appends a revision after it that
// ends with another one, so the document ends after the last "%%EOF" line
// (with its end-of-line) in its run, which is known only once the run
// closes. The marker counts at the start of a line only, as a file's last
// line has it. A run without one (a document cut short by the next
// signature or a gap) is kept whole.
//
// One object per deep scan, used on the scanning thread; the sectors of the
// document are handed over in order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kr {

class pdf_end_search {
 public:
  // A document starts: no end known.
  void begin();
  // The carved file closed.
  void stop() { active_ = false; }
  bool active() const { return active_; }
  // The document's next sector (null for a zero-filled one) at absolute
  // offset `offset`.
  void take_sector(const uint8_t* sector, uint32_t bytes, uint64_t offset);
  // The absolute offset past the last "%%EOF" line taken so far; 0 when
  // there is none.
  uint64_t end() const { return end_; }

 private:
  enum class line_end : uint8_t { none, any, after_cr };
  // The bytes at `at` on: the end-of-line of the last marker, if it is
  // still open.
  void take_line_end(const uint8_t* p, uint64_t count, uint64_t at);
  // A marker ends right before absolute offset `after`; the sector's bytes
  // from there on are `rest`.
  void marker_ends(uint64_t after, const uint8_t* rest, uint64_t count);

  bool active_ = false;
  uint64_t end_ = 0;
  line_end open_ = line_end::none;
  // The last bytes of the sector before, for a line break and a marker
  // across the boundary.
  static constexpr size_t kTailBytes = 5;
  std::array<uint8_t, kTailBytes> tail_{};
};

}  // namespace kr
