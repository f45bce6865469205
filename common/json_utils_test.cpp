#include "common/json_utils.h"

#include <gtest/gtest.h>

namespace {

Json::Value Parse(const char* text) {
  Json::Value value;
  EXPECT_TRUE(JsonParseText(text, value)) << text;
  return value;
}

TEST(JsonGetNumbers, IntAndUInt) {
  struct Case {
    const char* json;
    bool int_ok;
    int int_value;
    bool uint_ok;
    unsigned uint_value;
  };
  const Case cases[] = {
      {"42", true, 42, true, 42},
      {"\"42\"", true, 42, true, 42},
      {"\"abc\"", true, 0, true, 0},
      {"\"-7\"", true, -7, true, 4294967289u},
      {"\"99999999999\"", true, INT_MAX, true, 4294967295u},
      {"3.5", false, 0, false, 0},
      {"3.0", true, 3, true, 3},
      {"-1", true, -1, false, 0},
      {"4294967295", false, 0, true, 4294967295u},
      {"4294967296", false, 0, false, 0},
      {"true", false, 0, false, 0},
      {"null", false, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    Json::Value value = Parse(c.json);
    int i = 0;
    unsigned u = 0;
    EXPECT_EQ(JsonGetInt(value, i), c.int_ok);
    EXPECT_EQ(i, c.int_value);
    EXPECT_EQ(JsonGetUInt(value, u), c.uint_ok);
    EXPECT_EQ(u, c.uint_value);
  }
}

TEST(JsonGetStrings, WideAndNarrow) {
  struct Case {
    const char* json;
    bool ok;
    std::u16string wide;
  };
  const Case cases[] = {
      {"\"\\u4e2d\"", true, u"\u4E2D"},
      {"7", true, u"7"},
      {"4294967295", true, u"4294967295"},
      {"-7", false, u""},
      {"4294967296", false, u""},
      {"1.5", true, u"1.500000"},
      {"true", false, u""},
      {"[]", false, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    std::u16string wide;
    EXPECT_EQ(JsonGetString(Parse(c.json), wide), c.ok);
    EXPECT_EQ(wide, c.wide);
  }
  std::string narrow;
  ASSERT_TRUE(JsonGetStringA(Parse("\"\\u00e9\""), narrow));
  EXPECT_EQ(narrow, "\xC3\xA9");
  ASSERT_TRUE(JsonGetStringA(Parse("\"\\u00e9\""), narrow, true));
  EXPECT_EQ(narrow, "\xE9");  // CP1252
  ASSERT_TRUE(JsonGetStringA(Parse("12"), narrow));
  EXPECT_EQ(narrow, "12");
}

TEST(JsonGetUInt64, AllShapes) {
  struct Case {
    const char* json;
    bool ok;
    uint64_t value;
  };
  const Case cases[] = {
      {"{\"high\": 1, \"low\": 2}", true, 4294967298ull},
      {"\"4294967298\"", true, 4294967298ull},
      {"{\"low\": \"5\"}", true, 5},
      {"{\"high\": -1, \"low\": 5}", true, 5},
      {"7", true, 7},
      {"18446744073709551615", true, UINT64_MAX},
      {"-3", false, 0},
      {"true", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    uint64_t value = 0;
    EXPECT_EQ(JsonGetUInt64(Parse(c.json), value), c.ok);
    EXPECT_EQ(value, c.value);
  }
}

TEST(JsonGetBool, Words) {
  struct Case {
    const char* json;
    bool ok;
    bool value;
  };
  const Case cases[] = {
      {"true", true, true},    {"0", true, false},     {"5", true, true},          {"\"TRUE\"", true, true},
      {"\"2\"", true, true},   {"\"0\"", true, false}, {"\"False\"", true, false}, {"\"\"", true, false},
      {"\"no\"", false, true}, {"1.5", false, true},   {"null", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    bool value = true;  // failures leave it alone
    EXPECT_EQ(JsonGetBool(Parse(c.json), value), c.ok);
    EXPECT_EQ(value, c.value);
  }
}

TEST(JsonSetters, TextsAndNumbers) {
  Json::Value object;
  JsonSetWString(object["a"], std::u16string(u"x\0y", 3).c_str());
  JsonSetWString(object["null"], nullptr);
  JsonSetCString(object["z"], std::u16string(u"n\0", 2));
  JsonSetUInt64(object["big"], 18446744073709551615ull);
  JsonSetInt(object["i"], -3);
  JsonSetUInt(object["u"], 4000000000u);
  EXPECT_EQ(object["a"].asString(), "x");
  EXPECT_EQ(object["null"].asString(), "");
  EXPECT_EQ(object["z"].asString(), "n\xC0\x80");  // the own encoder
  EXPECT_TRUE(object["big"].isString());
  EXPECT_EQ(object["big"].asString(), "18446744073709551615");
  object.removeMember("z");
  std::string text;
  EXPECT_TRUE(JsonWriteText(object, text));
  EXPECT_EQ(text,
            "{\"a\":\"x\",\"big\":\"18446744073709551615\",\"i\":-3,\"null\":\"\","
            "\"u\":4000000000}\n");
}

TEST(JsonParse, CommentsEmptyTextsAndErrors) {
  Json::Value value;
  EXPECT_TRUE(JsonParseText("// note\n{\"a\": 1 /* c */}", value));
  EXPECT_EQ(value["a"].asInt(), 1);
  EXPECT_FALSE(JsonParseText("", value));
  EXPECT_TRUE(value.isNull());
  EXPECT_FALSE(JsonParseText(nullptr, value));
  EXPECT_FALSE(JsonParseText("{\"a\": ", value));
  EXPECT_FALSE(JsonParseBuffer("[1]", 0, value));
  EXPECT_FALSE(JsonParseBuffer(nullptr, 3, value));
  EXPECT_TRUE(JsonParseBuffer("[1]xyz", 3, value));
  EXPECT_EQ(value[0].asInt(), 1);
  // Nesting far beyond any real message is refused, not a crash.
  std::string deep(100000, '[');
  EXPECT_FALSE(JsonParseText(deep.c_str(), value));
}

}  // namespace
