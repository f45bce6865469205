#include "userpipe/pipe_frame.h"

#include <algorithm>
#include <cstring>

namespace roro_vov_ozo {

std::vector<char> BuildPipeFrame(std::string_view payload) {
  if (payload.size() > kMaxPipePayload)
    return {};
  std::vector<char> frame(sizeof(PipeFrameHeader) + payload.size());
  PipeFrameHeader header{};
  header.magic.set(kPipeFrameMagic);
  header.length.set(static_cast<uint32_t>(payload.size()));
  std::memcpy(frame.data(), &header, sizeof header);
  if (!payload.empty())
    std::memcpy(frame.data() + sizeof header, payload.data(), payload.size());
  return frame;
}

size_t PipeFrameReader::FrameBytes() const {
  if (bad_ || PendingBytes() < sizeof(PipeFrameHeader))
    return 0;
  PipeFrameHeader header;
  std::memcpy(&header, buffer_.data() + consumed_, sizeof header);
  const uint32_t length = header.length.get();
  if (header.magic.get() != kPipeFrameMagic || length > kMaxPipePayload)
    return 0;
  return sizeof header + length;
}

std::span<char> PipeFrameReader::ReadRoom() {
  // The buffer grows with the bytes that arrive, never with the length a
  // header announces: a peer that announces a whole frame and sends nothing
  // more costs one chunk. A full buffer doubles, up to the frame's end, so a
  // large frame is copied a handful of times, not once per read.
  size_t size = std::max(kPipeReadChunk, buffer_.size());
  if (filled_ >= size)
    size = std::max(filled_ + 1, std::min(FrameBytes(), 2 * filled_));
  if (buffer_.size() < size) {
    buffer_.reserve(size);  // exactly what is asked, never more
    buffer_.resize(size);
  }
  return {buffer_.data() + filled_, buffer_.size() - filled_};
}

PipeFrameReader::Status PipeFrameReader::Commit(size_t count, const std::function<void(std::string)>& deliver) {
  if (bad_)
    return Status::bad_frame;
  filled_ += std::min(count, buffer_.size() - filled_);
  return DeliverFrames(deliver);
}

PipeFrameReader::Status PipeFrameReader::Append(std::span<const char> bytes,
                                                const std::function<void(std::string)>& deliver) {
  if (bad_)
    return Status::bad_frame;
  while (!bytes.empty()) {
    const std::span<char> room = ReadRoom();
    const size_t count = std::min(room.size(), bytes.size());
    std::memcpy(room.data(), bytes.data(), count);
    bytes = bytes.subspan(count);
    if (Commit(count, deliver) == Status::bad_frame)
      return Status::bad_frame;
  }
  return Status::ok;
}

PipeFrameReader::Status PipeFrameReader::DeliverFrames(const std::function<void(std::string)>& deliver) {
  while (PendingBytes() >= sizeof(PipeFrameHeader)) {
    PipeFrameHeader header;
    std::memcpy(&header, buffer_.data() + consumed_, sizeof header);
    const uint32_t length = header.length.get();
    if (header.magic.get() != kPipeFrameMagic || length > kMaxPipePayload) {
      Reset();
      bad_ = true;
      return Status::bad_frame;
    }
    if (PendingBytes() - sizeof header < length)
      break;
    const char* payload = buffer_.data() + consumed_ + sizeof header;
    consumed_ += sizeof header + length;
    deliver(std::string(payload, length));
  }
  // A large frame's memory goes back as soon as it is delivered, also when
  // the next frame's header announces as much again; what remains moves to
  // the front in one move per read, not one per frame.
  const size_t pending = PendingBytes();
  if (buffer_.capacity() > kPipeReadChunk && pending < kPipeReadChunk) {
    std::vector<char> smaller;
    smaller.reserve(kPipeReadChunk);
    smaller.assign(buffer_.begin() + static_cast<std::ptrdiff_t>(consumed_),
                   buffer_.begin() + static_cast<std::ptrdiff_t>(filled_));
    buffer_.swap(smaller);
  } else if (consumed_ != 0) {
    std::memmove(buffer_.data(), buffer_.data() + consumed_, pending);
  }
  filled_ = pending;
  consumed_ = 0;
  return Status::ok;
}

void PipeFrameReader::Reset() {
  std::vector<char>().swap(buffer_);
  filled_ = consumed_ = 0;
  bad_ = false;
}

}  // namespace roro_vov_ozo
