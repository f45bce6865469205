#include "platform/window/remote_window_wire.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "platform/folders/folders.h"
#include "platform/folders/runtime_folder.h"

namespace vq::win::remote {

namespace {

// Payload bytes a request reader takes from the socket in one go.
constexpr size_t kReceiveChunk = 64 << 10;

bool header_valid(const FrameHeader& h) { return h.magic == kMagic && h.zero == 0 && h.length <= kMaxRemotePayload; }

bool is_request_kind(uint32_t kind) {
  return kind >= static_cast<uint32_t>(Kind::find) && kind <= static_cast<uint32_t>(Kind::copy_data);
}

// Bytes read without waiting: more than 0, 0 when nothing is there yet, or
// -1 when the peer closed or the read failed.
ssize_t receive_some(int fd, void* data, size_t size) {
  for (;;) {
    const ssize_t n = ::recv(fd, data, size, 0);
    if (n > 0)
      return n;
    if (n < 0 && errno == EINTR)
      continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
  }
}

std::optional<std::pair<uint32_t, std::vector<uint8_t>>> read_any(int fd, vq::platform::Deadline deadline) {
  FrameHeader h{};
  if (!vq::platform::receive_exact(fd, &h, sizeof h, deadline) || !header_valid(h))
    return std::nullopt;
  std::vector<uint8_t> payload(h.length);
  if (h.length > 0 && !vq::platform::receive_exact(fd, payload.data(), payload.size(), deadline))
    return std::nullopt;
  return std::make_pair(h.kind, std::move(payload));
}

}  // namespace

PayloadWriter& PayloadWriter::raw(const void* p, size_t n) {
  const size_t at = data_.size();
  data_.resize(at + n);
  if (n > 0)
    std::memcpy(data_.data() + at, p, n);
  return *this;
}

PayloadWriter& PayloadWriter::text(const char16_t* t) {
  if (t == nullptr)
    return u32(~0u);
  const std::u16string_view view(t);
  u32(static_cast<uint32_t>(view.size()));
  return raw(view.data(), view.size() * sizeof(char16_t));
}

std::optional<std::u16string> PayloadReader::text() {
  const uint32_t count = u32();
  if (!ok_ || count == ~0u)
    return std::nullopt;
  if (count > kMaxLookupText || (data_.size() - pos_) / sizeof(char16_t) < count) {
    ok_ = false;
    return std::nullopt;
  }
  std::u16string t(count, u'\0');
  std::memcpy(t.data(), data_.data() + pos_, count * sizeof(char16_t));
  pos_ += count * sizeof(char16_t);
  return t;
}

std::span<const uint8_t> PayloadReader::rest() {
  if (!ok_)
    return {};
  auto r = data_.subspan(pos_);
  pos_ = data_.size();
  return r;
}

bool write_frame(int fd, uint32_t kind, const std::vector<uint8_t>& payload, vq::platform::Deadline deadline) {
  if (payload.size() > kMaxRemotePayload)
    return false;
  const FrameHeader h{kMagic, kind, static_cast<uint32_t>(payload.size()), 0};
  return vq::platform::send_all(fd, &h, sizeof h, deadline) &&
         (payload.empty() || vq::platform::send_all(fd, payload.data(), payload.size(), deadline));
}

std::optional<std::vector<uint8_t>> read_frame(int fd, uint32_t kind, vq::platform::Deadline deadline) {
  auto frame = read_any(fd, deadline);
  if (!frame || frame->first != kind)
    return std::nullopt;
  return std::move(frame->second);
}

std::vector<uint8_t> frame_bytes(uint32_t kind, const std::vector<uint8_t>& payload) {
  const FrameHeader h{kMagic, kind, static_cast<uint32_t>(payload.size()), 0};
  std::vector<uint8_t> frame(sizeof h + payload.size());
  std::memcpy(frame.data(), &h, sizeof h);
  std::copy(payload.begin(), payload.end(), frame.begin() + sizeof h);
  return frame;
}

RequestReader::Step RequestReader::receive(int fd) {
  if (failed_)
    return Step::failed;
  auto* header = reinterpret_cast<uint8_t*>(&header_);
  while (header_received_ < sizeof header_) {
    const ssize_t n = receive_some(fd, header + header_received_, sizeof header_ - header_received_);
    if (n <= 0)
      return n == 0 ? Step::more : fail();
    header_received_ += static_cast<size_t>(n);
    if (header_received_ == sizeof header_)
      return header_valid(header_) && is_request_kind(header_.kind) ? Step::header : fail();
  }
  while (payload_.size() < header_.length) {
    const size_t at = payload_.size();
    const size_t chunk = std::min<size_t>(header_.length - at, kReceiveChunk);
    if (payload_.capacity() < at + chunk)
      payload_.reserve(std::min<size_t>(header_.length, std::max(2 * payload_.capacity(), at + chunk)));
    payload_.resize(at + chunk);
    const ssize_t n = receive_some(fd, payload_.data() + at, chunk);
    payload_.resize(at + static_cast<size_t>(std::max<ssize_t>(n, 0)));
    if (n <= 0)
      return n == 0 ? Step::more : fail();
  }
  return Step::done;
}

std::string socket_folder() { return vq::platform::user_runtime_subfolder("windows"); }

std::string socket_path_for(int32_t pid) {
  const std::string folder = socket_folder();
  return folder.empty() || pid <= 0 ? std::string() : vq::platform::join_path(folder, std::to_string(pid));
}

}  // namespace vq::win::remote
