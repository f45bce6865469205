#include "pageipc/ipc_message.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/compiler/container_warnings.h"
#include "yybase/base/exception.h"

namespace Webarbor::Ipc {
namespace {

// Little-endian bytes written out by hand, apart from the code under test.
std::string U32(uint32_t v) {
  std::string b(4, '\0');
  for (int i = 0; i < 4; ++i)
    b[i] = static_cast<char>(v >> (8 * i));
  return b;
}
std::string U64(uint64_t v) { return U32(static_cast<uint32_t>(v)) + U32(static_cast<uint32_t>(v >> 32)); }
std::string Item(uint32_t size, uint32_t length, const std::string& rest) {
  return U32(size) + U32(length) + U64(0) + rest;
}

std::string Bytes(const IpcMessage& m) { return std::string(m.GetString(), m.GetLength()); }
IpcMessage Message(const std::string& bytes) { return IpcMessage(bytes.data(), bytes.size()); }

TEST(IpcMessageFormat, TheReplyIsThe92BytesOfItsLayout) {
  const IpcMessage reply = BuildReplyIpcMessage(0x1122334455667788, static_cast<HRESULT>(0x80004001));
  // GCC 12 at -O3 sees std::string's copy pass a bound its own size check rules out.
  VQ_CONTAINER_WARNINGS_OFF
  const std::string expected = U32(92) + U32(76) + U64(0) +                           //
                               Item(32, 15, std::string("ReplyIpcMessage") + '\0') +  //
                               Item(24, 8, U64(0x1122334455667788)) +                 //
                               Item(20, 4, U32(0x80004001));
  VQ_CONTAINER_WARNINGS_ON
  EXPECT_EQ(Bytes(reply), expected);
  EXPECT_EQ(reply.GetLength(), 92u);
}

TEST(IpcMessageFormat, EachWriterAppendsItsItem) {
  struct Case {
    const char* name;
    std::function<void(IpcMessage&)> write;
    std::string item;
  } cases[] = {
      {"name", [](IpcMessage& m) { IpcWriteName(m, "IPC_View_Show", 13); },
       Item(30, 13, std::string("IPC_View_Show") + '\0')},
      {"32-bit value", [](IpcMessage& m) { IpcWriteUInt32(m, 0xA1B2C3D4); }, Item(20, 4, U32(0xA1B2C3D4))},
      {"16-bit value", [](IpcMessage& m) { IpcWriteUInt16(m, 0xA1B2); }, Item(18, 2, "\xB2\xA1")},
      {"8-bit value", [](IpcMessage& m) { IpcWriteUInt8(m, 0xA1); }, Item(17, 1, "\xA1")},
      {"negative 32-bit value widened with its sign", [](IpcMessage& m) { IpcWriteInt64(m, -2); },
       Item(24, 8, U64(0xFFFFFFFFFFFFFFFE))},
      {"wide text", [](IpcMessage& m) { IpcWriteWideText(m, u"h\u00E9\u4E2D", 3); },
       Item(24, 6, std::string("h\0\xE9\0\x2D\x4E\0\0", 8))},
      {"empty wide text", [](IpcMessage& m) { IpcWriteWideText(m, u"", 0); }, Item(18, 0, std::string(2, '\0'))},
      {"absent optional", [](IpcMessage& m) { IpcWriteOptional(m, false, 7); }, Item(16, 0, "")},
      {"present optional", [](IpcMessage& m) { IpcWriteOptional(m, true, 7); }, Item(36, 20, Item(20, 4, U32(7)))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IpcMessage m;
    IpcBeginMessage(m);
    c.write(m);
    IpcFinishMessage(m);
    const uint32_t total = static_cast<uint32_t>(16 + c.item.size());
    EXPECT_EQ(Bytes(m), U32(total) + U32(total - 16) + U64(0) + c.item);
  }
}

TEST(IpcMessageFormat, BuildingReservesOnceAndRequestIdsGoInTheHeader) {
  IpcMessage m;
  IpcBeginMessage(m, 16 + IpcNameItemSize(4) + kIpcUInt32ItemSize);
  const char* buffer = m.GetString();
  IpcWriteName(m, "Ping", 4);
  IpcWriteUInt32(m, 1);
  IpcFinishMessage(m);
  EXPECT_EQ(m.GetString(), buffer) << "no reallocation after the reserve";
  IpcSetRequestId(m, 9);
  EXPECT_EQ(ParseIpcMessage(m).request_id, 9u);
}

TEST(IpcMessageFormat, ALengthBeyondASigned32BitSizeIsRefused) {
  IpcMessage m;
  IpcBeginMessage(m);
  try {
    IpcWriteWideText(m, u"", size_t{1} << 31);
    FAIL() << "no exception";
  } catch (const YY::Base::Exception& e) {
    EXPECT_EQ(e.GetErrorCode(), YY::Base::E_INVALIDARG);
  }
  EXPECT_EQ(m.GetLength(), 16u) << "nothing written";
}

// Reads a hand-built message into `message`: a name item, then `after`.
IpcParsedMessage Parse(const std::string& after, IpcMessage* message) {
  const std::string items = Item(20, 3, std::string("Msg") + '\0') + after;
  *message = Message(U32(static_cast<uint32_t>(16 + items.size())) + U32(static_cast<uint32_t>(items.size())) + U64(5) +
                     items);
  return ParseIpcMessage(*message);
}

TEST(IpcMessageFormat, ItemsAreReadByTheirLengthsAndEndWhereTheyLeaveTheMessage) {
  IpcMessage storage;
  {
    SCOPED_TRACE("values of every length rule");
    const IpcParsedMessage parsed =
        Parse(Item(16, 0, "") + Item(18, 2, "ab") + Item(24, 8, U64(42)) + Item(18, 0, std::string(2, '\0')) +
                  Item(22, 6, std::string("a\0b\0c\0", 6)),
              &storage);
    EXPECT_EQ(parsed.name, "Msg");
    EXPECT_EQ(parsed.request_id, 5u);
    IpcItemCursor c = parsed.arguments;
    uint32_t u32 = 99;
    EXPECT_TRUE(IpcReadUInt32(c, &u32)) << "payload 0 reads as 0";
    EXPECT_EQ(u32, 0u);
    EXPECT_TRUE(IpcReadPlaceholder(c));
    c = NextIpcItem(c);
    EXPECT_FALSE(IpcReadUInt32(c, &u32)) << "payload 2 is no 32-bit value";
    EXPECT_FALSE(IpcReadPlaceholder(c));
    c = NextIpcItem(c);
    uint64_t u64 = 0;
    EXPECT_TRUE(IpcReadUInt64(c, &u64));
    EXPECT_EQ(u64, 42u);
    EXPECT_FALSE(IpcReadUInt32(c, &u32));
    c = NextIpcItem(c);
    EXPECT_EQ(IpcReadWideText(c).length, 0u) << "empty text, item size 18";
    c = NextIpcItem(c);
    EXPECT_EQ(IpcReadWideText(c).ToString(), u"abc");
    c = NextIpcItem(c);
    EXPECT_TRUE(c.IsEmpty());
    EXPECT_TRUE(IpcReadUInt32(c, &u32) && u32 == 0) << "an empty cursor reads as 0";
    EXPECT_TRUE(NextIpcItem(c).IsEmpty()) << "empty stays empty";
  }
  struct Case {
    const char* name;
    std::string bad;
  } cases[] = {
      {"item size below payload + 16", Item(19, 4, "abc")},
      {"item size 0", Item(0, 0, "")},
      {"item running past the message", Item(40, 4, "abcd")},
      {"header cut short", std::string(8, '\x10')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const IpcParsedMessage parsed = Parse(Item(20, 4, U32(1)) + c.bad, &storage);
    ASSERT_FALSE(parsed.arguments.IsEmpty());
    EXPECT_TRUE(NextIpcItem(parsed.arguments).IsEmpty()) << "the list ends before the bad item";
  }
}

TEST(IpcMessageFormat, SmallValuesAndOptionalsAreReadByTheirLengths) {
  IpcMessage storage;
  const IpcParsedMessage parsed =
      Parse(Item(17, 1, "\x7F") + Item(18, 2, "\x34\x12") + Item(16, 0, "") + Item(36, 20, Item(20, 4, U32(9))) +
                Item(20, 4, U32(1)) + Item(32, 16, Item(16, 0, "")),
            &storage);
  IpcItemCursor c = parsed.arguments;
  uint8_t u8 = 0;
  uint16_t u16 = 0;
  EXPECT_TRUE(IpcReadUInt8(c, &u8));
  EXPECT_EQ(u8, 0x7F);
  EXPECT_FALSE(IpcReadUInt16(c, &u16)) << "one byte is no 16-bit value";
  c = NextIpcItem(c);
  EXPECT_TRUE(IpcReadUInt16(c, &u16));
  EXPECT_EQ(u16, 0x1234);
  EXPECT_FALSE(IpcReadUInt8(c, &u8));
  bool present = true;
  uint32_t value = 5;
  c = NextIpcItem(c);
  EXPECT_TRUE(IpcReadOptional(c, &present, &value));
  EXPECT_FALSE(present);
  c = NextIpcItem(c);
  EXPECT_TRUE(IpcReadOptional(c, &present, &value));
  EXPECT_TRUE(present);
  EXPECT_EQ(value, 9u);
  c = NextIpcItem(c);
  EXPECT_FALSE(IpcReadOptional(c, &present, &value)) << "a bare value is no optional";
  c = NextIpcItem(c);
  EXPECT_FALSE(IpcReadOptional(c, &present, &value)) << "the inner item must be a 32-bit value";
}

// A value reader whose value is widened, starting from a value it must
// overwrite.
template <class T>
std::function<bool(const IpcItemCursor&, uint64_t*)> Widened(bool (*read)(const IpcItemCursor&, T*)) {
  return [read](const IpcItemCursor& c, uint64_t* v) {
    T x = 1;
    const bool ok = read(c, &x);
    *v = x;
    return ok;
  };
}

TEST(IpcMessageFormat, AMissingItemReadsAsAbsentWithEveryReader) {
  // An event cut short after its view id, like IPC_ViewHost_OnDisplayChange
  // without its width and height: the items past the end are missing.
  IpcMessage storage;
  const IpcParsedMessage parsed = Parse(Item(20, 4, U32(5)), &storage);
  const IpcItemCursor missing = NextIpcItem(parsed.arguments);
  ASSERT_TRUE(missing.IsEmpty());
  EXPECT_EQ(missing.Payload(), nullptr);
  struct Case {
    const char* name;
    std::function<bool(const IpcItemCursor&, uint64_t*)> read;
  } cases[] = {
      {"8-bit value", Widened(&IpcReadUInt8)},
      {"16-bit value of a short IPC_ViewHost_OnDisplayChange", Widened(&IpcReadUInt16)},
      {"32-bit value", Widened(&IpcReadUInt32)},
      {"64-bit value", Widened(&IpcReadUInt64)},
      {"optional",
       [](const IpcItemCursor& c, uint64_t* v) {
         bool present = true;
         uint32_t x = 1;
         const bool ok = IpcReadOptional(c, &present, &x);
         *v = present ? 1 : x;
         return ok;
       }},
      {"placeholder",
       [](const IpcItemCursor& c, uint64_t* v) {
         *v = 0;
         return IpcReadPlaceholder(c);
       }},
      {"wide text",
       [](const IpcItemCursor& c, uint64_t* v) {
         const IpcWideText t = IpcReadWideText(c);
         *v = t.length + (t.bytes != nullptr);
         return true;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint64_t value = 99;
    EXPECT_TRUE(c.read(missing, &value));
    EXPECT_EQ(value, 0u);
  }
}

TEST(IpcMessageFormat, AMessageWithoutAUsableNameHasAnEmptyName) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"header only", U32(16) + U32(0) + U64(3)},
      {"payload size beyond the message", U32(36) + U32(36) + U64(3) + Item(20, 3, std::string("Msg") + '\0')},
      {"name item running past the end", U32(36) + U32(20) + U64(3) + Item(21, 3, std::string("Msg") + '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const IpcMessage m = Message(c.bytes);
    const IpcParsedMessage parsed = ParseIpcMessage(m);
    EXPECT_TRUE(parsed.name.empty());
    EXPECT_TRUE(parsed.arguments.IsEmpty());
    EXPECT_EQ(parsed.request_id, 3u);
  }
  EXPECT_TRUE(IpcItemNameEquals("ReplyIpcMessage", kReplyIpcMessageName));
  EXPECT_FALSE(IpcItemNameEquals("replyipcmessage", kReplyIpcMessageName));
  EXPECT_FALSE(IpcItemNameEquals("ReplyIpcMessag", kReplyIpcMessageName));
}

}  // namespace
}  // namespace Webarbor::Ipc
