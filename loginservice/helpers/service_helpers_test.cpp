#include "loginservice/helpers/service_helpers.h"

#include <gtest/gtest.h>

#include "common/app_paths.h"
#include "common/json_utils.h"
#include "platform/text/utf.h"
#include "platform/version/os_version.h"

namespace {

TEST(ServiceHelpers, TraceIdsAreFreshThirtyTwoDigitTexts) {
  const std::u16string a = NewTraceId();
  const std::u16string b = NewTraceId();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of(u"0123456789ABCDEF"), std::u16string::npos);
  EXPECT_NE(a, b);
}

TEST(ServiceHelpers, NamesOfTheApplicationAndTheSystem) {
  EXPECT_EQ(BuildAppModelId(u"Dezud"), u"Zel_NuvLoginServerAppModuleID_Dezud");
  EXPECT_EQ(BuildAppModelId(u""), u"Zel_NuvLoginServerAppModuleID_");
  vq::platform::OsVersion version;
  ASSERT_TRUE(read_os_version(&version));
  EXPECT_EQ(GetOsName(), vq::text::from_utf8(version.pretty_name));
  EXPECT_EQ(GetComputerNameText(), vq::text::from_utf8(vq::platform::host_name()).substr(0, 16));
}

TEST(ServiceHelpers, CommonRequestParametersAreMadeOnce) {
  const RequestParams& params = GetCommonRequestParams();
  for (const char16_t* key : {u"rand", u"timestamp", u"m2", u"mid", u"sysver", u"arch", u"version"})
    EXPECT_TRUE(params.count(key)) << vq::text::to_utf8(key);
  const int rand = std::stoi(vq::text::to_utf8(params.at(u"rand")));
  EXPECT_GE(rand, 100000);
  EXPECT_LE(rand, 999998);
  EXPECT_EQ(params.at(u"arch"), u"x64");
  EXPECT_EQ(params.at(u"version"), GetOwnFileVersion());
  EXPECT_EQ(params.at(u"sysver"), GetOsVersionText());
  EXPECT_EQ(&GetCommonRequestParams(), &params);
}

TEST(ServiceHelpers, JsonArraysGiveTheirTexts) {
  struct Case {
    const char* json;
    std::set<std::u16string> texts;
  };
  const Case cases[] = {
      {R"(["a","b","a"])", {u"a", u"b"}},
      {R"(["a",7,true,null,{}])", {u"a", u"7"}},
      {R"({"a":"b"})", {}},
      {R"("a")", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    Json::Value value;
    ASSERT_TRUE(JsonParseText(c.json, value));
    std::set<std::u16string> texts;
    JsonArrayToStringSet(value, &texts);
    EXPECT_EQ(texts, c.texts);
  }
}

}  // namespace
