// The argument kinds of the browser host's messages (ipc_catalogue.h): for
// each, the value it carries, its item on the pipe (ipc_message.h) and its
// field type on the window-message channel.
//
// Pipe reading follows the format's rules: an item with no data reads as 0
// or the empty text, a missing trailing item likewise, and an item of any
// other length than its kind's fails the message. Channel fields are texts:
// integers as signed decimal (truncated to 32 bits, so window handles lose
// their high half) read back with the C runtime's leading-integer rule,
// doubles as "%f", texts as they are; a missing parameter reads as "".
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "pageipc/ipc_message.h"

namespace pagehost::ipc {

using Webarbor::Ipc::IpcItemCursor;
using Webarbor::Ipc::IpcMessage;

// The value of an argument that travels as the empty item (a pointer that
// cannot cross processes).
struct IpcEmpty {
  bool operator==(const IpcEmpty&) const = default;
};

// The field types of the channel records.
enum class ChannelType : uint8_t {
  C_int,
  C_DWORD,
  C_HWND,
  C_BOOL,
  C_LONG,
  C_LPDISPATCH,
  C_LPBOOL,
  C_CString,
  C_LPCTSTR,
  C_double,
};

// The three value kinds behind the field types.
enum class ChannelValueKind : uint8_t { Integer, Text, Double };
ChannelValueKind ChannelValueKindOf(ChannelType type);

std::u16string FormatChannelInteger(int64_t value);
int64_t ParseChannelInteger(const std::u16string& text);
std::u16string FormatChannelDouble(double value);
double ParseChannelDouble(const std::u16string& text);

namespace kinds {

// A kind: Value, PipeSize, Write, Read, ToChannel, FromChannel.
template <class T>
struct IntegerKind {
  using Value = T;
  static std::u16string ToChannel(Value v) { return FormatChannelInteger(static_cast<int64_t>(v)); }
  static Value FromChannel(const std::u16string& text) {
    // Truncation to 32 bits first, then the value's own width.
    return static_cast<Value>(static_cast<int32_t>(ParseChannelInteger(text)));
  }
};

struct U32 : IntegerKind<uint32_t> {
  static size_t PipeSize(Value) { return Webarbor::Ipc::kIpcUInt32ItemSize; }
  static void Write(IpcMessage& m, Value v) { Webarbor::Ipc::IpcWriteUInt32(m, v); }
  static bool Read(const IpcItemCursor& c, Value* v) { return Webarbor::Ipc::IpcReadUInt32(c, v); }
};

struct I32 : IntegerKind<int32_t> {
  static size_t PipeSize(Value) { return Webarbor::Ipc::kIpcUInt32ItemSize; }
  static void Write(IpcMessage& m, Value v) { Webarbor::Ipc::IpcWriteUInt32(m, static_cast<uint32_t>(v)); }
  static bool Read(const IpcItemCursor& c, Value* v) {
    uint32_t raw = 0;
    if (!Webarbor::Ipc::IpcReadUInt32(c, &raw))
      return false;
    *v = static_cast<int32_t>(raw);
    return true;
  }
};

struct U64 : IntegerKind<uint64_t> {
  static size_t PipeSize(Value) { return Webarbor::Ipc::kIpcInt64ItemSize; }
  static void Write(IpcMessage& m, Value v) { Webarbor::Ipc::IpcWriteInt64(m, static_cast<int64_t>(v)); }
  static bool Read(const IpcItemCursor& c, Value* v) { return Webarbor::Ipc::IpcReadUInt64(c, v); }
};

struct U16 : IntegerKind<uint16_t> {
  static size_t PipeSize(Value) { return Webarbor::Ipc::kIpcUInt16ItemSize; }
  static void Write(IpcMessage& m, Value v) { Webarbor::Ipc::IpcWriteUInt16(m, v); }
  static bool Read(const IpcItemCursor& c, Value* v) { return Webarbor::Ipc::IpcReadUInt16(c, v); }
};

struct U8 : IntegerKind<uint8_t> {
  static size_t PipeSize(Value) { return Webarbor::Ipc::kIpcUInt8ItemSize; }
  static void Write(IpcMessage& m, Value v) { Webarbor::Ipc::IpcWriteUInt8(m, v); }
  static bool Read(const IpcItemCursor& c, Value* v) { return Webarbor::Ipc::IpcReadUInt8(c, v); }
};

// A double travels as the 8 bytes of its IEEE-754 bits.
struct F64 {
  using Value = double;
  static size_t PipeSize(Value) { return Webarbor::Ipc::kIpcInt64ItemSize; }
  static void Write(IpcMessage& m, Value v) {
    int64_t bits = 0;
    std::memcpy(&bits, &v, sizeof(bits));
    Webarbor::Ipc::IpcWriteInt64(m, bits);
  }
  static bool Read(const IpcItemCursor& c, Value* v) {
    uint64_t bits = 0;
    if (!Webarbor::Ipc::IpcReadUInt64(c, &bits))
      return false;
    std::memcpy(v, &bits, sizeof(bits));
    return true;
  }
  static std::u16string ToChannel(Value v) { return FormatChannelDouble(v); }
  static Value FromChannel(const std::u16string& text) { return ParseChannelDouble(text); }
};

struct WStr {
  using Value = std::u16string;
  static size_t PipeSize(const Value& v) { return Webarbor::Ipc::IpcWideTextItemSize(v.size()); }
  static void Write(IpcMessage& m, const Value& v) { Webarbor::Ipc::IpcWriteWideText(m, v.data(), v.size()); }
  static bool Read(const IpcItemCursor& c, Value* v) {
    *v = Webarbor::Ipc::IpcReadWideText(c).ToString();
    return true;
  }
  static std::u16string ToChannel(const Value& v) { return v; }
  static Value FromChannel(const std::u16string& text) { return text; }
};

struct Empty {
  using Value = IpcEmpty;
  static size_t PipeSize(Value) { return Webarbor::Ipc::kIpcEmptyItemSize; }
  static void Write(IpcMessage& m, Value) { Webarbor::Ipc::IpcWriteOptional(m, false, 0); }
  static bool Read(const IpcItemCursor& c, Value*) { return Webarbor::Ipc::IpcReadPlaceholder(c); }
  static std::u16string ToChannel(Value) { return u"0"; }
  static Value FromChannel(const std::u16string&) { return {}; }
};

struct OptionalU32 {
  using Value = std::optional<uint32_t>;
  static size_t PipeSize(const Value& v) {
    return v ? Webarbor::Ipc::kIpcOptionalUInt32ItemSize : Webarbor::Ipc::kIpcEmptyItemSize;
  }
  static void Write(IpcMessage& m, const Value& v) { Webarbor::Ipc::IpcWriteOptional(m, v.has_value(), v.value_or(0)); }
  static bool Read(const IpcItemCursor& c, Value* v) {
    bool present = false;
    uint32_t value = 0;
    if (!Webarbor::Ipc::IpcReadOptional(c, &present, &value))
      return false;
    *v = present ? Value(value) : std::nullopt;
    return true;
  }
  static std::u16string ToChannel(const Value& v) { return FormatChannelInteger(v.value_or(0)); }
  static Value FromChannel(const std::u16string& text) {
    return static_cast<uint32_t>(static_cast<int32_t>(ParseChannelInteger(text)));
  }
};

}  // namespace kinds

// One argument: its pipe kind and its channel field type.
template <class Kind, ChannelType Channel>
struct Arg : Kind {
  static constexpr ChannelType channel = Channel;
};

}  // namespace pagehost::ipc
