// The wire layout of IPC messages between the account service and the
// browser host: all integers little-endian, no padding; items follow one
// another directly and may start at any byte.
//
//   message  = IpcMessageHeader, then the items (the name item first)
//   item     = IpcItemHeader, then the payload, then the terminator room
//
// Items carry no type tag: the message name says what each position holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/endian/little_endian.h"

namespace Webarbor::Ipc {

using vq::platform::Le32;
using vq::platform::Le64;

struct IpcMessageHeader {
  Le32 total_size;    // 0x00 the whole message, header included
  Le32 payload_size;  // 0x04 total size - 16
  Le64 request_id;    // 0x08 0: no answer expected
};
static_assert(sizeof(IpcMessageHeader) == 16);

struct IpcItemHeader {
  Le32 item_size;       // 0x00 from this item's start to the next one's
  Le32 payload_length;  // 0x04
  Le64 reserved;        // 0x08 written as zero, never read
};
static_assert(sizeof(IpcItemHeader) == 16);

inline constexpr size_t kIpcMessageHeaderSize = sizeof(IpcMessageHeader);
inline constexpr size_t kIpcItemHeaderSize = sizeof(IpcItemHeader);

// Item sizes by kind.
inline constexpr size_t IpcNameItemSize(size_t length) { return length + 17; }  // one zero byte after
inline constexpr size_t kIpcEmptyItemSize = 16;
inline constexpr size_t kIpcUInt8ItemSize = 17;   // written by the browser host only
inline constexpr size_t kIpcUInt16ItemSize = 18;  // written by the browser host only
inline constexpr size_t kIpcUInt32ItemSize = 20;
inline constexpr size_t kIpcInt64ItemSize = 24;
inline constexpr size_t IpcWideTextItemSize(size_t units) { return 2 * units + 18; }  // two zero bytes after
inline constexpr size_t kIpcOptionalUInt32ItemSize = 16 + kIpcUInt32ItemSize;

// The largest message a peer may send. The size word could announce up to
// 4 GiB; anything above this ends the connection instead of being buffered.
inline constexpr uint32_t kIpcMaxMessageSize = 16u << 20;

inline constexpr std::string_view kReplyIpcMessageName = "ReplyIpcMessage";

}  // namespace Webarbor::Ipc
