#include "userpipe/pipe_frame.h"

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

PipeFrameReader::Status PipeFrameReader::Append(std::span<const char> bytes,
                                                const std::function<void(std::string)>& deliver) {
  if (bad_)
    return Status::bad_frame;
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  for (;;) {
    if (PendingBytes() < sizeof(PipeFrameHeader))
      break;
    PipeFrameHeader header;
    std::memcpy(&header, pending_.data() + consumed_, sizeof header);
    const uint32_t length = header.length.get();
    if (header.magic.get() != kPipeFrameMagic || length > kMaxPipePayload) {
      bad_ = true;
      pending_.clear();
      consumed_ = 0;
      return Status::bad_frame;
    }
    if (PendingBytes() - sizeof header < length)
      break;
    const char* payload = pending_.data() + consumed_ + sizeof header;
    consumed_ += sizeof header + length;
    deliver(std::string(payload, length));
  }
  // Delivered frames leave the buffer in one move per read, not one per frame.
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(consumed_));
  consumed_ = 0;
  return Status::ok;
}

void PipeFrameReader::Reset() {
  pending_.clear();
  consumed_ = 0;
  bad_ = false;
}

}  // namespace roro_vov_ozo
