#include "pagehost/paras_helper.h"

#include <gtest/gtest.h>

#include "platform/text/utf.h"

namespace {

using vq::text::to_utf8;

TEST(ParasHelper, SerialisedFormsReadBack) {
  struct Case {
    const char* name;
    CParasHelper message;
    int width;
    std::u16string text;
  };
  const Case cases[] = {
      {"an id", CParasHelper(u"Go", 0x12345678, {u"a"}), 6, u"00001D02Go101234567800000000000001a"},
      {"no parameters", CParasHelper(u"IPC_View_Close", 0, {}), 6,
       u"000012"
       u"0EIPC_View_Close00"},
      {"empty parameters", CParasHelper(u"N", 0, {u"", u"xyz"}), 6,
       u"000014"
       u"01N00"
       u"000000"
       u"000003xyz"},
      {"wide fields", CParasHelper(u"N", 0, {u"ab"}), 8,
       u"0000000F"
       u"01N00"
       u"00000002ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::u16string> text = c.message.Serialize(c.width);
    ASSERT_TRUE(text);
    EXPECT_EQ(to_utf8(*text), to_utf8(c.text));
    const std::optional<CParasHelper> back = CParasHelper::Parse(*text, c.width);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetName(), c.message.GetName());
    EXPECT_EQ(back->GetId(), c.message.GetId());
    EXPECT_EQ(back->GetParams(), c.message.GetParams());
    EXPECT_EQ(back->GetParam(back->GetParams().size()), u"") << "out of range reads as empty";
  }
}

TEST(ParasHelper, MalformedTextsAreRefusedWhole) {
  struct Case {
    const char* name;
    std::u16string text;
  };
  const Case cases[] = {
      {"a garbled digit",
       u"00000D"
       u"01N00"
       u"00000Z"
       u"ab"},
      {"a total past the text", u"0000FF01N00"},
      {"a name past the total", u"00000209N00"},
      {"a parameter past the total",
       u"00000D01N00"
       u"000009ab"},
      {"an id cut short",
       u"00000C01N10"
       u"1234567"},
      {"a length field cut short",
       u"00000801N00"
       u"000"},
      {"empty", u""},
      {"shorter than a total", u"0001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(CParasHelper::Parse(c.text, CParasHelper::kNarrowWidth));
  }
  ASSERT_TRUE(CParasHelper::Parse(u"00000D01N00000002ab", 6));
  EXPECT_TRUE(CParasHelper::Parse(u"00000d01N00000002ab", 6)) << "lower-case digits read as their values";
  EXPECT_FALSE(CParasHelper::Parse(u"00000D01N00000002ab", 8)) << "the other width";
}

TEST(ParasHelper, LengthsBeyondTheirFieldsCannotBeWritten) {
  EXPECT_FALSE(CParasHelper(std::u16string(256, u'n'), 0, {}).Serialize(6));
  EXPECT_TRUE(CParasHelper(std::u16string(255, u'n'), 0, {}).Serialize(6));
  const CParasHelper big(u"N", 0, {std::u16string(0x1000000, u'x')});
  EXPECT_FALSE(big.Serialize(6)) << "more than 0xFFFFFF characters after the total";
  EXPECT_TRUE(big.Serialize(8));
}

TEST(ParasHelper, EnvelopesGiveWayToWhatTheyCarry) {
  const std::u16string inner = *CParasHelper(u"IPC_View_Refresh", 0, {u"7"}).Serialize(6);
  const std::u16string response = *CParasHelper(u"IPC_SendResponse", 0, {u"answer", inner}).Serialize(6);
  CParasHelper message(u"IPC_SendRequest", 0, {response, u"question"});
  std::u16string request_part = u"x", response_part = u"x";
  ASSERT_TRUE(UnwrapEnvelopes(message, 6, &request_part, &response_part));
  EXPECT_EQ(message.GetName(), u"IPC_View_Refresh");
  EXPECT_EQ(message.GetParams(), std::vector<std::u16string>{u"7"});
  EXPECT_EQ(request_part, u"question");
  EXPECT_EQ(response_part, u"answer");

  CParasHelper plain(u"IPC_View_Close", 0, {u"1"});
  ASSERT_TRUE(UnwrapEnvelopes(plain, 6, &request_part, &response_part));
  EXPECT_EQ(plain.GetName(), u"IPC_View_Close");
  EXPECT_EQ(request_part, u"");
  EXPECT_EQ(response_part, u"");

  CParasHelper broken(u"IPC_SendRequest", 0, {u"garbage", u"q"});
  EXPECT_FALSE(UnwrapEnvelopes(broken, 6, &request_part, &response_part));
}

}  // namespace
