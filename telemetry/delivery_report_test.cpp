#include "telemetry/delivery_report.h"

#include <gtest/gtest.h>

#include "platform/module/module.h"
#include "platform/text/utf.h"
#include "telemetry/telemetry_test_support.h"

namespace vq::telemetry {
namespace {

using testing::FieldValue;

TEST(DeliveryReport, FieldsDescribeTheEventTheRouteAndTheAttempt) {
  TelemetryCounters counters;
  counters.reports_accepted = 4;
  counters.reports_refused = 1;
  counters.sends_delivered = 9;
  counters.sends_failed = 2;
  const PostTimings timings{0.125, 0.25, 0.5, 1.0, 8.5, 2500};
  std::optional<ReportFields> fields = BuildReportFields(
      u"{\"e_id\":\"E1\",\"e_type\":\"app_launch\",\"le\":\"en\",\"channel\":7,\"ver\":\"1.2\","
      u"\"key\":{\"mod_ver\":\"3.4\",\"NetQuerySucc\":\"5\",\"NetQueryFailed\":\"6\"}}",
      "10.0.0.3", 200, timings, counters, 12);
  ASSERT_TRUE(fields);
  std::vector<std::u16string> keys;
  for (const auto& field : *fields)
    keys.push_back(field.first);
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"b", u"e", u"lan", u"ch", u"ver", u"d", u"ba", u"iever", u"syssp",
                                               u"nb", u"brz", u"osser", u"cs", u"f", u"dbro"}));
  struct Case {
    const char16_t* key;
    const char16_t* value;
  };
  const Case cases[] = {
      {u"b", u"E1"},        {u"e", u"app_launch"},  {u"lan", u"en"},
      {u"ch", u""},         {u"ver", u"1.2"},       {u"d", u"200"},
      {u"ba", u"10.0.0.3"}, {u"iever", u"0.12500"}, {u"syssp", u"0.25000"},
      {u"nb", u"0.50000"},  {u"brz", u"1.00000"},   {u"osser", u"8.50000"},
      {u"cs", u"2.50000"},  {u"f", u"3.4"},         {u"dbro", u"5|6|4|1|9|2|12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vq::text::to_utf8(c.key));
    EXPECT_EQ(FieldValue(*fields, c.key), c.value);
  }
}

TEST(DeliveryReport, AnEventWithoutKeyHasNoModuleVersion) {
  TelemetryCounters counters;
  std::optional<ReportFields> fields =
      BuildReportFields(u"{\"e_id\":\"E1\"}", "svc.vaultiq.test", CURLE_COULDNT_CONNECT, {}, counters, 0);
  ASSERT_TRUE(fields);
  EXPECT_EQ(FieldValue(*fields, u"f"), u"<absent>");
  EXPECT_EQ(FieldValue(*fields, u"dbro"), u"||0|0|0|0|0");
  EXPECT_EQ(FieldValue(*fields, u"d"), u"7");
  EXPECT_EQ(FieldValue(*fields, u"ba"), u"svc.vaultiq.test");
}

TEST(DeliveryReport, OnlyJsonObjectsAreReported) {
  TelemetryCounters counters;
  for (const char16_t* text : {u"", u"not json", u"[1,2]", u"42"}) {
    SCOPED_TRACE(vq::text::to_utf8(text));
    EXPECT_FALSE(BuildReportFields(text, "x", 500, {}, counters, 0));
  }
}

TEST(DeliveryReport, TheUtilityLibrarysReportingObjectAcceptsAReport) {
  ZelUtilReportSubmitter submitter(u"vaultiq");
  EXPECT_TRUE(submitter.Submit({{u"b", u"E1"}, {u"d", u"500"}}));
}

TEST(DeliveryReport, TheReportingObjectWantsItsCallsInOrder) {
  platform::Module library = platform::Module::load("ZelUtil.dll");
  ASSERT_TRUE(library.loaded()) << library.error();
  auto create = reinterpret_cast<ZelCreateObjectFn>(library.symbol("CreateObject"));
  ASSERT_NE(create, nullptr);
  struct Case {
    const char* name;
    bool product, source, field;
    bool accepted;
  };
  const Case cases[] = {
      {"all in order", true, true, true, true},
      {"no product", false, true, true, false},
      {"no source", true, false, true, false},
      {"no field", true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    void* object = nullptr;
    ASSERT_EQ(create(&kZelEventReport, &object), kZelOk);
    auto* report = static_cast<IZelEventReport*>(object);
    if (c.product)
      report->SetProduct(u"vaultiq");
    if (c.source)
      report->SetSource(u"tray");
    if (c.field)
      report->AddField(u"b", u"E1", 0);
    int32_t outcome = 1;
    EXPECT_EQ(report->Submit(5000, &outcome) >= 0, c.accepted);
    EXPECT_EQ(outcome == kZelOk, c.accepted);
    report->Release();
  }
}

}  // namespace
}  // namespace vq::telemetry
