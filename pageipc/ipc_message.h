// Building and reading IPC messages (the layout is ipc_layout.h).
//
// Messages are reference-counted narrow strings (YY::Base StringA): a
// received text value can be handed on as a view into the buffer for as
// long as a copy of the string (a reference) is held.
//
// Writing: IpcBeginMessage sets the string to the 16 header bytes (reserving
// the final length, which builders compute in advance so that building
// allocates once); each writer appends one item with zero reserved bytes
// and zero terminator bytes; IpcFinishMessage fills in the header with
// request id 0. A length that would overflow a signed 32-bit size throws
// YY::Base::Exception E_INVALIDARG, as does running out of memory
// (E_OUTOFMEMORY).
//
// Reading: an IpcItemCursor stands on one item of a received message or is
// empty; every step checks that the next item lies wholly inside the
// message's item region, so no read leaves the message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pageipc/ipc_layout.h"
#include "yybase/base/hresult.h"
#include "yybase/strings/string_base.h"

namespace Webarbor::Ipc {

using IpcMessage = YY::Base::Strings::StringA;
using YY::Base::HRESULT;

void IpcBeginMessage(IpcMessage& message, size_t reserve = kIpcMessageHeaderSize);
void IpcFinishMessage(IpcMessage& message);
// For a request that expects an answer, after IpcFinishMessage.
void IpcSetRequestId(IpcMessage& message, uint64_t id);

void IpcWriteName(IpcMessage& message, const char* bytes, size_t length);
void IpcWriteUInt8(IpcMessage& message, uint8_t value);
void IpcWriteUInt16(IpcMessage& message, uint16_t value);
void IpcWriteUInt32(IpcMessage& message, uint32_t value);
// Signed 32-bit values are widened with their sign by the caller's
// conversion; unsigned 64-bit values and doubles use the same 8 bytes.
void IpcWriteInt64(IpcMessage& message, int64_t value);
void IpcWriteWideText(IpcMessage& message, const char16_t* text, size_t length);
// Absent: the bare 16-byte item; present: an outer item holding one
// 32-bit value item.
void IpcWriteOptional(IpcMessage& message, bool present, uint32_t value);

// "ReplyIpcMessage" {64-bit request id, 32-bit result}: 92 bytes.
IpcMessage BuildReplyIpcMessage(uint64_t id, HRESULT result);

struct IpcItemCursor {
  const char* item = nullptr;    // null: no more items
  const char* region = nullptr;  // the item region (message offset 16)
  size_t region_length = 0;

  bool IsEmpty() const { return item == nullptr; }
  uint32_t PayloadLength() const;
  // Null for an empty cursor: no pointer is ever formed from a missing item.
  const char* Payload() const { return item ? item + kIpcItemHeaderSize : nullptr; }
};

// A cursor on the first item of `region`, or empty when it fails the tests
// of NextIpcItem.
IpcItemCursor FirstIpcItem(const char* region, size_t region_length);
// The following item, or empty: the candidate's header must lie within the
// region, its item size be neither 0 nor below its payload length + 16, and
// the whole item lie within the region. Empty stays empty.
IpcItemCursor NextIpcItem(const IpcItemCursor& cursor);

// Exact, case-sensitive.
bool IpcItemNameEquals(std::string_view name, std::string_view literal);

// False when the payload length is neither 0 nor the value's size; an empty
// cursor or an empty payload reads as 0.
bool IpcReadUInt8(const IpcItemCursor& cursor, uint8_t* out);
bool IpcReadUInt16(const IpcItemCursor& cursor, uint16_t* out);
bool IpcReadUInt32(const IpcItemCursor& cursor, uint32_t* out);
bool IpcReadUInt64(const IpcItemCursor& cursor, uint64_t* out);
// An empty argument: true for an absent item or payload length 0.
bool IpcReadPlaceholder(const IpcItemCursor& cursor);
// An optional value: absent for an absent item or payload length 0;
// otherwise the payload must hold one 32-bit value item (false if not).
bool IpcReadOptional(const IpcItemCursor& cursor, bool* present, uint32_t* value);

// A wide text read in place: UTF-16LE code units at any byte address (so
// not a char16_t pointer), valid while the message buffer is held.
struct IpcWideText {
  const char* bytes = nullptr;
  size_t length = 0;  // code units

  std::u16string ToString() const;
};
// Length = payload length / 2; an empty cursor or payload is the empty text.
IpcWideText IpcReadWideText(const IpcItemCursor& cursor);

// A received message, taken apart: its name (a view into the buffer; empty
// when the item list is malformed), the cursor on the item after the name,
// and the request id.
struct IpcParsedMessage {
  std::string_view name;
  IpcItemCursor arguments;
  uint64_t request_id = 0;
};
// `message` holds one whole message (its total size is its length).
IpcParsedMessage ParseIpcMessage(const IpcMessage& message);

}  // namespace Webarbor::Ipc
