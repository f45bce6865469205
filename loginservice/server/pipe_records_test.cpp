#include "loginservice/server/pipe_records.h"

#include <gtest/gtest.h>

#include "common/json_utils.h"

namespace {

Json::Value ParseJson(const std::string& text) {
  Json::Value value;
  EXPECT_TRUE(JsonParseText(text.c_str(), value)) << text;
  return value;
}

TEST(PipeRecords, IntegersAreWholeNumbersInTheSigned32BitRange) {
  struct Case {
    const char* json;
    bool integer;
    int value;
  };
  const Case cases[] = {
      {"3", true, 3},     {"-1", true, -1},    {"3.0", true, 3},         {"2147483647", true, 2147483647},
      {"3.5", false, 0},  {"\"3\"", false, 0}, {"2147483648", false, 0}, {"true", false, 0},
      {"null", false, 0}, {"[3]", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    int value = 0;
    EXPECT_EQ(ReadPipeInteger(ParseJson(std::string("[") + c.json + "]")[0], &value), c.integer);
    EXPECT_EQ(value, c.value);
  }
}

TEST(PipeRecords, KeysOfTheWrongTypeKeepTheirDefaults) {
  const WndRequest good = ReadWndRequest(ParseJson(
      R"({"params":{"hWnd":4194305,"topmost":true,"wndTitle":"T","urlAppend":"&x=1","traceID":"t","appName":"A",)"
      R"("appGroup":"G","width":400,"height":300}})"));
  EXPECT_EQ(good.hWnd, 4194305);
  EXPECT_TRUE(good.topmost);
  EXPECT_EQ(good.wndTitle, u"T");
  EXPECT_EQ(good.urlAppend, u"&x=1");
  EXPECT_EQ(good.traceID, u"t");
  EXPECT_EQ(good.appName, u"A");
  EXPECT_EQ(good.appGroup, u"G");
  EXPECT_EQ(good.width, 400);
  EXPECT_EQ(good.height, 300);

  const WndRequest bad =
      ReadWndRequest(ParseJson(R"({"params":{"hWnd":"1","topmost":1,"traceID":7,"width":"400","height":1.5}})"));
  EXPECT_EQ(bad.hWnd, 0);
  EXPECT_FALSE(bad.topmost);
  EXPECT_EQ(bad.traceID, u"");
  EXPECT_EQ(bad.width, 0);
  EXPECT_EQ(bad.height, 0);

  const AppInfo none = ReadAppInfo(ParseJson(R"({"params":"Probe","appName":"Probe"})"));
  EXPECT_EQ(none.appName, u"") << "only the params object is read";
  const FunctionQuery query =
      ReadFunctionQuery(ParseJson(R"({"params":{"traceID":"q","funcName":"LoginServer","behavior":2}})"));
  EXPECT_EQ(query.behavior, 2);
  const CustomWndRequest custom =
      ReadCustomWndRequest(ParseJson(R"({"params":{"url":"https://p.test/x","functionName":"f","width":0}})"));
  EXPECT_EQ(custom.url, u"https://p.test/x");
  EXPECT_EQ(custom.functionName, u"f");
}

TEST(PipeRecords, WindowAnswersCarryAllFourKeys) {
  WndEvent event;
  event.hWnd = 12;
  event.type = kWndEventAccount;
  event.traceID = u"t";
  EXPECT_EQ(WndEventParams(event), ParseJson(R"({"hWnd":12,"type":3,"traceID":"t","appendMsg":""})"));
}

}  // namespace
