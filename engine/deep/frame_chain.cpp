#include "engine/deep/frame_chain.h"

#include "engine/deep/identify_content.h"

namespace kr {

void mpeg_frame_chain::begin(const uint8_t* sector, uint64_t available, uint64_t offset, uint32_t sector_bytes) {
  following_ = true;
  next_ = offset + id3v2_tag_bytes(sector, available);
  take_sector(sector, available, offset, sector_bytes);
}

void mpeg_frame_chain::take_sector(const uint8_t* sector, uint64_t available, uint64_t offset, uint32_t sector_bytes) {
  // Each step moves past a whole frame of at least 24 bytes: a sector takes
  // a few dozen at most.
  while (following_ && next_ < offset + sector_bytes) {
    // A frame due before this sector (across a gap) or in a zero-filled one
    // is not there: the chain ends.
    if (next_ < offset || !sector) {
      following_ = false;
      break;
    }
    const uint64_t at = next_ - offset;
    uint8_t header[4] = {};
    const uint8_t* h = sector + at;
    if (at + 4 > available) {
      if (!read_(next_, header, 4)) {
        following_ = false;
        break;
      }
      h = header;
    }
    const uint64_t frame = mpeg_audio_frame_bytes(h);
    if (frame == 0)
      following_ = false;
    next_ += frame;
  }
}

}  // namespace kr
