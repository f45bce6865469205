#include "engine/deep/frame_chain.h"

#include <cstring>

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

bool mpeg_frame_chain::frame_ends_at(const uint8_t* sector, uint64_t before, uint64_t offset) const {
  // Every length a frame of this version, layer and sample rate can have:
  // each bitrate, with and without padding.
  uint8_t header[4] = {sector[0], sector[1], 0, sector[3]};
  const uint8_t rate_bits = sector[2] & 0x0C;
  for (uint8_t bitrate = 1; bitrate < 15; ++bitrate) {
    for (uint8_t padding = 0; padding < 2; ++padding) {
      header[2] = static_cast<uint8_t>((bitrate << 4) | rate_bits | (padding << 1));
      const uint64_t length = mpeg_audio_frame_bytes(header);
      if (length == 0 || length > offset)
        continue;
      uint8_t earlier[4];
      if (length <= before)
        std::memcpy(earlier, sector - length, sizeof earlier);
      else if (!read_(offset - length, earlier, sizeof earlier))
        continue;
      if ((earlier[1] & 0xFE) == (sector[1] & 0xFE) && (earlier[2] & 0x0C) == rate_bits &&
          mpeg_audio_frame_bytes(earlier) == length)
        return true;
    }
  }
  return false;
}

}  // namespace kr
