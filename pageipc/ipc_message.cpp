#include "pageipc/ipc_message.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "yybase/base/exception.h"

namespace Webarbor::Ipc {
namespace {

using vq::platform::load_le16;
using vq::platform::load_le32;
using vq::platform::load_le64;
using vq::platform::store_le32;
using vq::platform::store_le64;
using YY::Base::Exception;

constexpr size_t kMaxSize = INT32_MAX;

// Room for `count` more bytes at the end of the message; the caller writes
// them and calls UnlockBuffer with the new length.
char* Extend(IpcMessage& message, size_t count) {
  const size_t old = message.GetLength();
  if (count > kMaxSize || old > kMaxSize - count)
    throw Exception(YY::Base::E_INVALIDARG, u"");
  char* p = message.LockBuffer(old + count);
  if (!p)
    throw Exception(YY::Base::E_OUTOFMEMORY, u"");
  return p + old;
}

// Appends one item: header, payload and `terminator` zero bytes.
void AppendItem(IpcMessage& message, const void* payload, size_t payload_length, size_t terminator) {
  if (payload_length > kMaxSize - kIpcItemHeaderSize - terminator)
    throw Exception(YY::Base::E_INVALIDARG, u"");
  const size_t item_size = kIpcItemHeaderSize + payload_length + terminator;
  char* p = Extend(message, item_size);
  IpcItemHeader header{};
  header.item_size.set(static_cast<uint32_t>(item_size));
  header.payload_length.set(static_cast<uint32_t>(payload_length));
  std::memcpy(p, &header, sizeof(header));
  if (payload_length != 0)
    std::memcpy(p + kIpcItemHeaderSize, payload, payload_length);
  std::memset(p + kIpcItemHeaderSize + payload_length, 0, terminator);
  message.UnlockBuffer(message.GetLength() + item_size);
}

// The item at `offset` of the region, when it passes the tests.
IpcItemCursor ItemAt(const char* region, size_t region_length, uint64_t offset) {
  if (offset > region_length || region_length - offset < kIpcItemHeaderSize)
    return {};
  const char* p = region + offset;
  const uint64_t item_size = load_le32(p);
  const uint64_t payload_length = load_le32(p + 4);
  if (item_size == 0 || item_size < payload_length + kIpcItemHeaderSize || item_size > region_length - offset)
    return {};
  return {p, region, region_length};
}

}  // namespace

void IpcBeginMessage(IpcMessage& message, size_t reserve) {
  message.Empty();
  char* p = message.LockBuffer(std::max(reserve, kIpcMessageHeaderSize));
  if (!p)
    throw Exception(YY::Base::E_OUTOFMEMORY, u"");
  std::memset(p, 0, kIpcMessageHeaderSize);
  message.UnlockBuffer(kIpcMessageHeaderSize);
}

void IpcFinishMessage(IpcMessage& message) {
  const size_t total = message.GetLength();
  char* p = message.LockBuffer(total);
  if (!p)
    throw Exception(YY::Base::E_OUTOFMEMORY, u"");
  store_le32(p, static_cast<uint32_t>(total));
  store_le32(p + 4, static_cast<uint32_t>(total - kIpcMessageHeaderSize));
  store_le64(p + 8, 0);
  message.UnlockBuffer(total);
}

void IpcSetRequestId(IpcMessage& message, uint64_t id) {
  const size_t total = message.GetLength();
  char* p = message.LockBuffer(total);
  if (!p)
    throw Exception(YY::Base::E_OUTOFMEMORY, u"");
  store_le64(p + 8, id);
  message.UnlockBuffer(total);
}

void IpcWriteName(IpcMessage& message, const char* bytes, size_t length) { AppendItem(message, bytes, length, 1); }

void IpcWriteUInt8(IpcMessage& message, uint8_t value) { AppendItem(message, &value, 1, 0); }

void IpcWriteUInt16(IpcMessage& message, uint16_t value) {
  const unsigned char bytes[2] = {static_cast<unsigned char>(value & 0xFF), static_cast<unsigned char>(value >> 8)};
  AppendItem(message, bytes, sizeof(bytes), 0);
}

void IpcWriteUInt32(IpcMessage& message, uint32_t value) {
  unsigned char bytes[4];
  store_le32(bytes, value);
  AppendItem(message, bytes, sizeof(bytes), 0);
}

void IpcWriteInt64(IpcMessage& message, int64_t value) {
  unsigned char bytes[8];
  store_le64(bytes, static_cast<uint64_t>(value));
  AppendItem(message, bytes, sizeof(bytes), 0);
}

void IpcWriteWideText(IpcMessage& message, const char16_t* text, size_t length) {
  if (length > kMaxSize / 2)
    throw Exception(YY::Base::E_INVALIDARG, u"");
  const size_t item_size = IpcWideTextItemSize(length);
  char* p = Extend(message, item_size);
  IpcItemHeader header{};
  header.item_size.set(static_cast<uint32_t>(item_size));
  header.payload_length.set(static_cast<uint32_t>(2 * length));
  std::memcpy(p, &header, sizeof(header));
  char* payload = p + kIpcItemHeaderSize;
  for (size_t i = 0; i < length; ++i) {
    payload[2 * i] = static_cast<char>(text[i] & 0xFF);
    payload[2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
  payload[2 * length] = payload[2 * length + 1] = 0;
  message.UnlockBuffer(message.GetLength() + item_size);
}

void IpcWriteOptional(IpcMessage& message, bool present, uint32_t value) {
  if (!present) {
    AppendItem(message, nullptr, 0, 0);
    return;
  }
  unsigned char inner[kIpcUInt32ItemSize] = {};
  store_le32(inner, kIpcUInt32ItemSize);
  store_le32(inner + 4, 4);
  store_le32(inner + kIpcItemHeaderSize, value);
  AppendItem(message, inner, sizeof(inner), 0);
}

IpcMessage BuildReplyIpcMessage(uint64_t id, HRESULT result) {
  IpcMessage reply;
  IpcBeginMessage(reply, kIpcMessageHeaderSize + IpcNameItemSize(kReplyIpcMessageName.size()) + kIpcInt64ItemSize +
                             kIpcUInt32ItemSize);
  IpcWriteName(reply, kReplyIpcMessageName.data(), kReplyIpcMessageName.size());
  IpcWriteInt64(reply, static_cast<int64_t>(id));
  IpcWriteUInt32(reply, static_cast<uint32_t>(result));
  IpcFinishMessage(reply);
  return reply;
}

uint32_t IpcItemCursor::PayloadLength() const { return item ? load_le32(item + 4) : 0; }

IpcItemCursor FirstIpcItem(const char* region, size_t region_length) { return ItemAt(region, region_length, 0); }

IpcItemCursor NextIpcItem(const IpcItemCursor& cursor) {
  if (cursor.IsEmpty())
    return {};
  const uint64_t offset = static_cast<uint64_t>(cursor.item - cursor.region) + load_le32(cursor.item);
  return ItemAt(cursor.region, cursor.region_length, offset);
}

bool IpcItemNameEquals(std::string_view name, std::string_view literal) { return name == literal; }

bool IpcReadUInt8(const IpcItemCursor& cursor, uint8_t* out) {
  const uint32_t length = cursor.PayloadLength();
  if (length != 0 && length != 1)
    return false;
  *out = length == 0 ? 0 : static_cast<uint8_t>(*cursor.Payload());
  return true;
}

bool IpcReadUInt16(const IpcItemCursor& cursor, uint16_t* out) {
  const uint32_t length = cursor.PayloadLength();
  if (length != 0 && length != 2)
    return false;
  *out = length == 0 ? 0 : load_le16(cursor.Payload());
  return true;
}

bool IpcReadUInt32(const IpcItemCursor& cursor, uint32_t* out) {
  const uint32_t length = cursor.PayloadLength();
  if (length != 0 && length != 4)
    return false;
  *out = length == 0 ? 0 : load_le32(cursor.Payload());
  return true;
}

bool IpcReadUInt64(const IpcItemCursor& cursor, uint64_t* out) {
  const uint32_t length = cursor.PayloadLength();
  if (length != 0 && length != 8)
    return false;
  *out = length == 0 ? 0 : load_le64(cursor.Payload());
  return true;
}

bool IpcReadPlaceholder(const IpcItemCursor& cursor) { return cursor.PayloadLength() == 0; }

bool IpcReadOptional(const IpcItemCursor& cursor, bool* present, uint32_t* value) {
  *present = false;
  *value = 0;
  const uint32_t length = cursor.PayloadLength();
  if (length == 0)
    return true;
  const IpcItemCursor inner = FirstIpcItem(cursor.Payload(), length);
  if (inner.IsEmpty() || inner.PayloadLength() != 4)
    return false;
  *present = true;
  return IpcReadUInt32(inner, value);
}

std::u16string IpcWideText::ToString() const {
  std::u16string text(length, u'\0');
  for (size_t i = 0; i < length; ++i) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes) + 2 * i;
    text[i] = static_cast<char16_t>(b[0] | (b[1] << 8));
  }
  return text;
}

IpcWideText IpcReadWideText(const IpcItemCursor& cursor) {
  if (cursor.PayloadLength() == 0)
    return {};
  return {cursor.Payload(), cursor.PayloadLength() / 2};
}

IpcParsedMessage ParseIpcMessage(const IpcMessage& message) {
  IpcParsedMessage parsed;
  const char* p = message.GetString();
  const size_t length = message.GetLength();
  if (length < kIpcMessageHeaderSize)
    return parsed;
  parsed.request_id = load_le64(p + 8);
  const uint32_t total = load_le32(p);
  const uint32_t payload = load_le32(p + 4);
  // The item region must lie inside the message as received.
  if (payload <= kIpcItemHeaderSize || payload > total || payload > length - kIpcMessageHeaderSize)
    return parsed;
  const IpcItemCursor name = FirstIpcItem(p + kIpcMessageHeaderSize, payload);
  if (name.IsEmpty())
    return parsed;
  parsed.name = std::string_view(name.Payload(), name.PayloadLength());
  parsed.arguments = NextIpcItem(name);
  return parsed;
}

}  // namespace Webarbor::Ipc
