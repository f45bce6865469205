// Where the frames of an MPEG audio stream being carved lie. Frame headers
// stand all through such a stream, so now and then one starts a sector and
// reads as the start of a file; a frame the stream's own chain of frame
// lengths leads to carries the stream on, any other starts a new one (a
// stream that follows the one before on the medium, or whose first sectors
// were overwritten).
//
// One object per deep scan, used on the scanning thread. The stream's
// sectors are handed over in order; a frame header across the end of the
// bytes at hand is read through the caller's reader.
#pragma once

#include <cstdint>

#include "engine/deep/positioned_reader.h"

namespace kr {

class mpeg_frame_chain {
 public:
  explicit mpeg_frame_chain(positioned_reader read) : read_(std::move(read)) {}

  // A stream starts at absolute offset `offset` with `sector` (an ID3v2 tag
  // or its first frame); `available` bytes from there are at hand.
  void begin(const uint8_t* sector, uint64_t available, uint64_t offset, uint32_t sector_bytes);
  // The stream's next sector (null for a zero-filled one).
  void take_sector(const uint8_t* sector, uint64_t available, uint64_t offset, uint32_t sector_bytes);
  // The carved file closed.
  void stop() { following_ = false; }

  // Whether the stream's chain of frames leads to a frame at `offset`.
  bool frame_at(uint64_t offset) const { return following_ && next_ == offset; }

  // Whether a frame of the same stream ends where the frame that starts
  // `sector` (at `offset`) begins: the sector lies inside a stream, not at
  // its start. `before` bytes ahead of `sector` are at hand; older ones are
  // read.
  bool frame_ends_at(const uint8_t* sector, uint64_t before, uint64_t offset) const;

 private:
  positioned_reader read_;
  bool following_ = false;
  uint64_t next_ = 0;  // where the next frame begins
};

}  // namespace kr
