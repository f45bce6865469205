// The account-service pipe's wire frame: a 20-byte header (magic "PIPM",
// payload length, three reserved zero words; little-endian, no padding)
// followed by the payload, a UTF-8 JSON text without a terminator. Frames
// follow one another on the stream with nothing between them.
//
// PipeFrameReader reassembles frames from reads of any size: a frame may
// come in many reads and one read may hold many frames. The declared length
// is outside input: a frame whose payload would exceed kMaxPipePayload is a
// bad frame, like a wrong magic, so a peer can never make the reader hold
// more than one frame's worth of memory. Reads go straight into the reader's
// buffer (ReadRoom, then Commit): it grows with the bytes that have arrived,
// never with the length a header announces, and is given back once a chunk
// holds what is pending. So the reader holds at most the larger of
// kPipeReadChunk and twice the bytes pending, and never more than the larger
// of a chunk and one whole frame: an idle connection, or one that sent a
// header alone, holds one chunk. Plain values; one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/endian/little_endian.h"

namespace roro_vov_ozo {

struct PipeFrameHeader {
  vq::platform::Le32 magic;        // 0x00 "PIPM"
  vq::platform::Le32 length;       // 0x04 payload bytes that follow
  vq::platform::Le32 reserved[3];  // 0x08 written as 0, ignored when read
};
static_assert(sizeof(PipeFrameHeader) == 20);

inline constexpr uint32_t kPipeFrameMagic = 0x4D504950;  // "PIPM" in stream order
// The largest payload a frame may carry.
inline constexpr uint32_t kMaxPipePayload = 4 * 1024 * 1024;
// What a read asks for between frames: the pipe's messages are JSON texts of
// a few hundred bytes, so one read usually takes several whole frames.
inline constexpr size_t kPipeReadChunk = size_t{64} * 1024;

// One whole frame holding `payload`; empty when the payload is too long.
std::vector<char> BuildPipeFrame(std::string_view payload);

class PipeFrameReader {
 public:
  enum class Status { ok, bad_frame };
  // Where the next read puts its bytes: the rest of the buffer, which grows
  // (doubling, up to the end of the frame being received) only once full.
  // Valid until the next call.
  std::span<char> ReadRoom();
  // The first `count` bytes of ReadRoom arrived: every complete payload goes
  // to `deliver`, in order. After bad_frame the reader delivers nothing more
  // until Reset.
  Status Commit(size_t count, const std::function<void(std::string)>& deliver);
  // Copies `bytes` in, then as Commit.
  Status Append(std::span<const char> bytes, const std::function<void(std::string)>& deliver);
  size_t PendingBytes() const { return filled_ - consumed_; }
  // The memory the reader holds.
  size_t HeldBytes() const { return buffer_.capacity(); }
  void Reset();

 private:
  Status DeliverFrames(const std::function<void(std::string)>& deliver);
  // The whole size of the frame being received once its header is in; 0
  // before, and after a bad frame.
  size_t FrameBytes() const;

  std::vector<char> buffer_;  // [consumed_, filled_) received, not delivered
  size_t filled_ = 0;
  size_t consumed_ = 0;
  bool bad_ = false;
};

}  // namespace roro_vov_ozo
