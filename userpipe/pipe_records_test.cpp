// The account pipe's records: what the readers accept, and each shared case
// written as its bytes, framed, and read back whole.
#include "userpipe/pipe_records.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/json_utils.h"
#include "common/text_utils.h"
#include "userpipe/pipe_frame.h"
#include "userpipe/testing/pipe_record_cases.h"

namespace roro_vov_ozo {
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
  EXPECT_EQ(ParseJson(WideToUtf8String(BuildWndEventMessage(event)))["params"],
            ParseJson(R"({"hWnd":12,"type":3,"traceID":"t","appendMsg":""})"));
}

// `payload` framed, fed to a frame reader one byte at a time, and parsed:
// what the receiving end's dispatch sees.
std::optional<PipeMessage> OverThePipe(const std::u16string& payload) {
  const std::vector<char> frame = BuildPipeFrame(WideToUtf8String(payload));
  PipeFrameReader reader;
  std::vector<std::string> delivered;
  for (const char byte : frame) {
    EXPECT_EQ(reader.Append(std::span(&byte, 1), [&](std::string p) { delivered.push_back(std::move(p)); }),
              PipeFrameReader::Status::ok);
  }
  EXPECT_EQ(delivered.size(), 1u);
  return delivered.size() == 1 ? ParsePipeMessage(delivered[0]) : std::nullopt;
}

// Each case written by `build` as its bytes, framed and parsed as a message
// of `type` and its code, and read back by `read` as the record it was.
template <typename Record, size_t N, typename Build, typename Read>
void ExpectWrittenAndReadBack(const testing::RecordCase<Record> (&cases)[N], int type, Build build, Read read) {
  for (const testing::RecordCase<Record>& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string payload = build(c);
    if (c.payload) {
      EXPECT_EQ(WideToUtf8String(payload), c.payload);
    }
    const std::optional<PipeMessage> message = OverThePipe(payload);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->type, type);
    EXPECT_EQ(message->code, c.code);
    EXPECT_EQ(read(message->envelope), c.record);
  }
}

TEST(PipeRecords, EachRecordIsWrittenAsItsBytesAndReadBackWhole) {
  using testing::RecordCase;
  ExpectWrittenAndReadBack(
      testing::kWndRequestCases, kPipeMsgCommand,
      [](const RecordCase<WndRequest>& c) { return BuildFuncWndCommand(c.code, c.record); }, ReadWndRequest);
  ExpectWrittenAndReadBack(
      testing::kWndEventCases, kPipeMsgCommand,
      [](const RecordCase<WndEvent>& c) { return BuildWndEventMessage(c.record); }, ReadWndEvent);
  ExpectWrittenAndReadBack(
      testing::kAppInfoCases, kPipeMsgInformation,
      [](const RecordCase<AppInfo>& c) { return BuildAppInfoMessage(c.record); }, ReadAppInfo);
  ExpectWrittenAndReadBack(
      testing::kUserInfoCases, kPipeMsgInformation,
      [](const RecordCase<UserInfo>& c) { return BuildUserInfoMessage(c.record, c.code); }, ReadUserInfo);
  ExpectWrittenAndReadBack(
      testing::kFunctionQueryCases, kPipeMsgQuery,
      [](const RecordCase<FunctionQuery>& c) { return BuildFunctionQueryMessage(c.record); }, ReadFunctionQuery);
}

TEST(PipeRecords, TheWholeTextReadersReadAsTheEnvelopeReaders) {
  for (const testing::RecordCase<WndEvent>& c : testing::kWndEventCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseFuncWndResponse(BuildWndEventMessage(c.record)), c.record);
  }
  for (const testing::RecordCase<UserInfo>& c : testing::kUserInfoCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseUserInfoMessage(WideToUtf8String(BuildUserInfoMessage(c.record, c.code))), c.record);
  }
}

TEST(PipeRecords, TextThatIsNoEnvelopeIsRefusedWhole) {
  for (const char* payload : testing::kRefusedPayloads) {
    SCOPED_TRACE(payload);
    EXPECT_FALSE(ParsePipeMessage(payload));
  }
  // Cut anywhere before its closing brace, no pinned message is an envelope.
  std::vector<std::string> payloads;
  const auto add = [&](const auto& cases) {
    for (const auto& c : cases) {
      if (c.payload)
        payloads.emplace_back(c.payload);
    }
  };
  add(testing::kWndRequestCases);
  add(testing::kWndEventCases);
  add(testing::kAppInfoCases);
  add(testing::kUserInfoCases);
  add(testing::kFunctionQueryCases);
  for (const std::string& payload : payloads) {
    const size_t brace = payload.rfind('}');
    for (size_t length = 0; length < brace; ++length)
      ASSERT_FALSE(ParsePipeMessage(std::string_view(payload).substr(0, length))) << payload.substr(0, length);
  }
  EXPECT_FALSE(ParsePipeMessage(std::string(2000, '['))) << "nesting beyond the reader's limit";
}

TEST(PipeRecords, ParamsOfAWrongShapeReadAsTheirCasesSay) {
  for (const testing::ParamsCase& c : testing::kParamsCases) {
    SCOPED_TRACE(c.name);
    for (const int command : {kCommandShowLogin, kCommandWndEvent}) {
      const std::optional<PipeMessage> message = ParsePipeMessage(testing::CommandWithParams(command, c.params));
      ASSERT_TRUE(message);
      EXPECT_EQ(message->code, command);
      if (command == kCommandWndEvent) {
        EXPECT_EQ(ReadWndEvent(message->envelope), c.event);
      } else {
        EXPECT_EQ(ReadWndRequest(message->envelope), c.request);
      }
    }
  }
}

TEST(PipeRecords, TheCodeIsReadUnderItsTypesKeyOnly) {
  struct Case {
    const char* payload;
    int type;
    std::optional<int> code;
  };
  const Case cases[] = {
      {R"({"pipeMsgType":0,"commandType":3})", 0, 3},
      {R"({"pipeMsgType":1,"msgInfoType":88.0})", 1, 88},
      {R"({"pipeMsgType":2,"queryType":1,"commandType":3})", 2, 1},
      {R"({"pipeMsgType":1,"commandType":3})", 1, std::nullopt},
      {R"({"pipeMsgType":0,"commandType":"3"})", 0, std::nullopt},
      {R"({"pipeMsgType":5,"commandType":3})", 5, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    const std::optional<PipeMessage> message = ParsePipeMessage(c.payload);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->type, c.type);
    EXPECT_EQ(message->code, c.code);
  }
}

TEST(PipeRecords, WindowIdsBeyondTheSigned64BitRangeAreNoWindow) {
  EXPECT_EQ(PipeWindowId(0), 0);
  EXPECT_EQ(PipeWindowId(0x1c00005), 0x1c00005);
  EXPECT_EQ(PipeWindowId(9223372036854775807u), 9223372036854775807);
  EXPECT_EQ(PipeWindowId(9223372036854775808u), 0);
}

}  // namespace
}  // namespace roro_vov_ozo
