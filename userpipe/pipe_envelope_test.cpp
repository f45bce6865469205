#include "userpipe/pipe_envelope.h"

#include <gtest/gtest.h>

#include "common/json_utils.h"
#include "common/text_utils.h"

namespace roro_vov_ozo {
namespace {

Json::Value Parse(const std::u16string& text) {
  Json::Value value;
  EXPECT_TRUE(JsonParseText(WideToUtf8String(text).c_str(), value));
  return value;
}

TEST(PipeEnvelope, BuildPipeEnvelopeNamesTheCodeByType) {
  Json::Value params(Json::objectValue);
  params["width"] = 800;
  struct Case {
    const char* name;
    int type;
    const char* code_key;
  };
  const Case cases[] = {{"command", 0, "commandType"},
                        {"information", 1, "msgInfoType"},
                        {"query", 2, "queryType"},
                        {"other", 5, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json::Value root = Parse(BuildPipeEnvelope(c.type, 3, params));
    EXPECT_EQ(root["pipeMsgType"], c.type);
    EXPECT_EQ(root["params"], params);
    EXPECT_EQ(root.size(), c.code_key ? 3u : 2u);
    if (c.code_key) {
      EXPECT_EQ(root[c.code_key], 3);
    }
  }
}

TEST(PipeEnvelope, IsStyledWithSortedKeysAndAnObjectForNullParams) {
  EXPECT_EQ(BuildPipeEnvelope(1, 4, Json::Value()),
            u"{\n\t\"msgInfoType\" : 4,\n\t\"params\" : {},\n\t\"pipeMsgType\" : 1\n}\n");
}

}  // namespace
}  // namespace roro_vov_ozo
