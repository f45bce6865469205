#include "platform/window/remote_window_wire.h"

#include "platform/folders/folders.h"
#include "platform/folders/runtime_folder.h"

namespace vq::win::remote {

namespace {

struct Header {
  uint32_t magic;
  uint32_t kind;
  uint32_t length;
  uint32_t zero;
};
static_assert(sizeof(Header) == 16);

std::optional<std::pair<uint32_t, std::vector<uint8_t>>> read_any(int fd, vq::platform::Deadline deadline) {
  Header h{};
  if (!vq::platform::receive_exact(fd, &h, sizeof h, deadline) || h.magic != kMagic || h.zero != 0 ||
      h.length > kMaxRemotePayload)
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
  const Header h{kMagic, kind, static_cast<uint32_t>(payload.size()), 0};
  return vq::platform::send_all(fd, &h, sizeof h, deadline) &&
         (payload.empty() || vq::platform::send_all(fd, payload.data(), payload.size(), deadline));
}

std::optional<std::vector<uint8_t>> read_frame(int fd, uint32_t kind, vq::platform::Deadline deadline) {
  auto frame = read_any(fd, deadline);
  if (!frame || frame->first != kind)
    return std::nullopt;
  return std::move(frame->second);
}

std::optional<std::pair<Kind, std::vector<uint8_t>>> read_request(int fd, vq::platform::Deadline deadline) {
  auto frame = read_any(fd, deadline);
  if (!frame || frame->first < static_cast<uint32_t>(Kind::find) ||
      frame->first > static_cast<uint32_t>(Kind::copy_data))
    return std::nullopt;
  return std::make_pair(static_cast<Kind>(frame->first), std::move(frame->second));
}

std::string socket_folder() { return vq::platform::user_runtime_subfolder("windows"); }

std::string socket_path_for(int32_t pid) {
  const std::string folder = socket_folder();
  return folder.empty() || pid <= 0 ? std::string() : vq::platform::join_path(folder, std::to_string(pid));
}

}  // namespace vq::win::remote
