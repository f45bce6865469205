#include "platform/json/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace vq::json {
namespace {

std::string Nested(size_t depth, const char* open = "[", const char* close = "]") {
  std::string text;
  for (size_t i = 0; i < depth; ++i)
    text += open;
  for (size_t i = 0; i < depth; ++i)
    text += close;
  return text;
}

TEST(JsonText, EveryFailureReportedOrThrownIsNoJson) {
  struct Case {
    const char* name;
    std::string text;
    bool parses;
  };
  const Case cases[] = {
      {"object", R"({"a": [1, "x", null]})", true},
      {"a scalar alone", "42", true},
      {"comments", "// note\n{\"a\": 1 /* c */}", true},
      {"text after the value", "[1] trailing", true},
      {"nested 500 deep", Nested(500), true},
      {"empty", "", false},
      {"cut short", R"({"a": )", false},
      {"no JSON", "<html></html>", false},
      {"arrays 5,000 deep", Nested(5000), false},
      {"objects 5,000 deep", Nested(5000, "{\"a\":", "}"), false},
      {"unclosed, 100,000 deep", std::string(100000, '['), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json::Value value("left over");
    EXPECT_EQ(parse_text(c.text, &value), c.parses);
    EXPECT_EQ(value.isNull(), !c.parses);
  }
}

TEST(JsonText, TheReadersSettingsAreKept) {
  Json::CharReaderBuilder strict;
  Json::CharReaderBuilder::strictMode(&strict.settings_);
  Json::Value value;
  EXPECT_FALSE(parse_text("42", strict, &value)) << "a strict reader wants an object or array";
  EXPECT_FALSE(parse_text("[1] trailing", strict, &value));
  EXPECT_TRUE(parse_text(R"({"a": 1})", strict, &value));
  EXPECT_EQ(value["a"], 1);
  EXPECT_FALSE(parse_text(Nested(5000), strict, &value));
  EXPECT_TRUE(value.isNull());
}

}  // namespace
}  // namespace vq::json
