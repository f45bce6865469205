// The frames the remote-window client and server exchange over one
// connection: a 16-byte header (magic, kind, payload length, zero) and the
// payload, fields in the machine's byte order (both ends run on this
// machine). One request and one reply per connection. Payload lengths are
// checked against kMaxRemotePayload before anything is allocated, a request's
// payload buffer grows only with the bytes that arrived, and every read of a
// payload goes through PayloadReader, whose error is sticky.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/ipc/user_socket.h"

namespace vq::win::remote {

inline constexpr uint32_t kMagic = 0x4E575156;  // "VQWN"
inline constexpr uint32_t kReplyBit = 0x80000000u;
// A copy of the largest size plus its fields.
inline constexpr uint32_t kMaxRemotePayload = (16u << 20) + 64;
// The longest class name or title a lookup carries, in UTF-16 units.
inline constexpr uint32_t kMaxLookupText = 1024;

enum class Kind : uint32_t { find = 1, state = 2, show = 3, post = 4, copy_data = 5 };

struct FrameHeader {
  uint32_t magic;
  uint32_t kind;
  uint32_t length;  // of the payload that follows
  uint32_t zero;
};
static_assert(sizeof(FrameHeader) == 16);

// State flags of a reply to `state`.
inline constexpr uint32_t kStateExists = 1, kStateVisible = 2, kStateIconic = 4;
// Status of a reply to `copy_data`.
enum class CopyStatus : uint32_t { delivered = 0, no_window = 1, timed_out = 2, refused = 3 };

class PayloadWriter {
 public:
  PayloadWriter& u32(uint32_t v) { return raw(&v, sizeof v); }
  PayloadWriter& u64(uint64_t v) { return raw(&v, sizeof v); }
  PayloadWriter& i64(int64_t v) { return raw(&v, sizeof v); }
  // A count of units, then the units; null is written as the count ~0.
  PayloadWriter& text(const char16_t* t);
  PayloadWriter& bytes(std::span<const uint8_t> b) { return raw(b.data(), b.size()); }
  const std::vector<uint8_t>& data() const { return data_; }

 private:
  PayloadWriter& raw(const void* p, size_t n);
  std::vector<uint8_t> data_;
};

class PayloadReader {
 public:
  explicit PayloadReader(std::span<const uint8_t> data) : data_(data) {}
  uint32_t u32() { return fixed<uint32_t>(); }
  uint64_t u64() { return fixed<uint64_t>(); }
  int64_t i64() { return fixed<int64_t>(); }
  // Nothing for a null text (or an error).
  std::optional<std::u16string> text();
  std::span<const uint8_t> rest();
  bool ok() const { return ok_; }

 private:
  template <typename T>
  T fixed() {
    T v{};
    if (ok_ && data_.size() - pos_ >= sizeof v) {
      std::memcpy(&v, data_.data() + pos_, sizeof v);
      pos_ += sizeof v;
    } else {
      ok_ = false;
    }
    return v;
  }
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
  bool ok_ = true;
};

bool write_frame(int fd, uint32_t kind, const std::vector<uint8_t>& payload, vq::platform::Deadline deadline);
// The payload of a frame of exactly `kind`; nothing on any fault.
std::optional<std::vector<uint8_t>> read_frame(int fd, uint32_t kind, vq::platform::Deadline deadline);
// A whole frame, header and payload, to be sent as it is.
std::vector<uint8_t> frame_bytes(uint32_t kind, const std::vector<uint8_t>& payload);

// Reads one request frame (a kind below kReplyBit) from a non-blocking socket
// as its bytes come, never waiting: the header first, then the payload, into
// a buffer that grows with what arrived, so announcing a length costs nothing
// until the bytes come.
class RequestReader {
 public:
  enum class Step {
    more,    // the socket holds nothing more yet
    header,  // a valid header is in: payload_length() tells what follows
    done,    // the whole frame is in
    failed,  // a bad header, the peer closed early, or an error
  };
  // Reads what the socket holds, stopping once after the header.
  Step receive(int fd);
  uint32_t payload_length() const { return header_.length; }
  Kind kind() const { return static_cast<Kind>(header_.kind); }
  const std::vector<uint8_t>& payload() const { return payload_; }

 private:
  Step fail() {
    failed_ = true;
    return Step::failed;
  }

  FrameHeader header_{};
  size_t header_received_ = 0;
  std::vector<uint8_t> payload_;
  bool failed_ = false;
};

// The socket a serving process listens on; empty when the folder cannot be had.
std::string socket_path_for(int32_t pid);
std::string socket_folder();

}  // namespace vq::win::remote
