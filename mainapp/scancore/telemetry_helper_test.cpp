#include "mainapp/scancore/telemetry_helper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/app_settings.h"
#include "common/log_capture_test_support.h"
#include "common/text_utils.h"
#include "mainapp/scancore/nuv_user_client.h"
#include "platform/module/module.h"

namespace {

using vq::testing::LogCapture;

// The recording library as the test sees it: its own handle on the same
// loaded library, through which it reads what the helper handed over.
class FakeLibrary {
 public:
  FakeLibrary() : module_(vq::platform::Module::load_path(Path())) {
    take_ = reinterpret_cast<TakeFn>(module_.symbol("TelemetryFakeTake"));
  }
  static std::string Path(const char* name = "libTelemetryFake.so") { return vq::platform::program_module_path(name); }
  struct Record {
    int starts = 0;
    int stops = 0;
    std::vector<Json::Value> events;
  };
  Record Take() {
    Record record;
    std::vector<std::u16string> texts;
    take_(&record.starts, &record.stops, &texts);
    for (const std::u16string& text : texts) {
      Json::Value event;
      EXPECT_TRUE(Json::Reader().parse(WideToUtf8String(text), event));
      record.events.push_back(event);
    }
    return record;
  }
  bool ready() const { return take_ != nullptr; }

 private:
  using TakeFn = void (*)(int*, int*, std::vector<std::u16string>*);
  vq::platform::Module module_;
  TakeFn take_ = nullptr;
};

bool IsUpperHex(const std::string& text) { return text.find_first_not_of("0123456789ABCDEF") == std::string::npos; }

TEST(TelemetryHelper, LanguageCodes) {
  const std::pair<int, int> cases[] = {{kLanguageEnglish, 2}, {kLanguageChinese, 0}, {kLanguageRussian, 7}, {9, 2}};
  for (const auto& [setting, code] : cases) {
    SCOPED_TRACE(setting);
    EXPECT_EQ(TelemetryLanguageCode(setting), code);
  }
}

TEST(TelemetryHelper, EventsReachTheLibraryWithTheirFields) {
  FakeLibrary fake;
  ASSERT_TRUE(fake.ready());
  fake.Take();
  ASSERT_TRUE(WriteLanguageSetting(kLanguageRussian));
  NuvUser::NuvUserClient::GetInstance().OnMessage(
      0, R"({"pipeMsgType":1,"msgInfoType":1,"params":{"bLogin":true,"uid":"u-42"}})");

  TelemetryHelper helper;
  ASSERT_TRUE(helper.InitFrom(FakeLibrary::Path()));
  EXPECT_TRUE(helper.InitFrom(FakeLibrary::Path())) << "ready already";
  const std::u16string ext = u"{\"name\":\"\u7167\u7247.jpg\"}";
  EXPECT_TRUE(helper.EvPrintSpecialLog(u"modeDeletedFile_scanDisk_filePreview_click", ext));
  NuvUser::NuvUserClient::GetInstance().OnMessage(0, R"({"pipeMsgType":1,"msgInfoType":2})");
  EXPECT_TRUE(helper.EvPrintSpecialLog(u"app_launch", u""));
  helper.Uninit();

  const FakeLibrary::Record record = fake.Take();
  EXPECT_EQ(record.starts - record.stops, 0) << "started once, stopped once";
  ASSERT_EQ(record.events.size(), 2u);
  const Json::Value& first = record.events[0];
  const Json::Value& second = record.events[1];
  EXPECT_EQ(first["e_type"], "modeDeletedFile_scanDisk_filePreview_click");
  EXPECT_EQ(first["ext"].asString(), WideToUtf8String(ext)) << "every character reaches the library";
  EXPECT_EQ(first["xid"], "u-42");
  EXPECT_EQ(first["login"], 1);
  EXPECT_EQ(second["xid"], "");
  EXPECT_EQ(second["login"], 0);
  EXPECT_EQ(first["le"], 7);
  for (const char* key : {"os_bit", "entry", "biz", "sub_biz", "ip", "mid", "m2", "channel", "ver", "os_ver"})
    EXPECT_TRUE(first[key].isString()) << key;
  EXPECT_EQ(first["biz"], "data_recovery");
  EXPECT_EQ(first["_to"], 6);
  EXPECT_EQ(first["total"], 1);
  EXPECT_TRUE(first["batch_list"].isArray() && first["batch_list"].empty());
  EXPECT_TRUE(first["local_timestamp"].isString());
  EXPECT_EQ(first["tid"], second["tid"]) << "one per process";
  EXPECT_NE(first["e_id"], second["e_id"]);
  EXPECT_NE(first["request_id"], second["request_id"]);
  EXPECT_NE(first["e_id"], first["request_id"]);
  EXPECT_TRUE(IsUpperHex(first["e_id"].asString()) && first["e_id"].asString().size() == 32);
  ASSERT_TRUE(WriteLanguageSetting(kLanguageEnglish));
}

TEST(TelemetryHelper, WithoutTheLibraryEventsGoNowhere) {
  const size_t mark = LogCapture::Mark();
  TelemetryHelper helper;
  const std::string missing = FakeLibrary::Path("libTelemetryMissing.so");
  EXPECT_FALSE(helper.InitFrom(missing));
  EXPECT_TRUE(LogCapture::Has(mark, u"TelemetryHelper::Init",
                              u"Init: LoadLibrary failed for [" + Utf8ToWideString(missing) + u"], err=2"));
  EXPECT_FALSE(helper.EvPrintSpecialLog(u"app_launch", u""));
  EXPECT_TRUE(
      LogCapture::Has(mark, u"TelemetryHelper::EvPrintSpecialLogEx", u"EvPrintSpecialLog: function pointer is NULL"));
  EXPECT_TRUE(
      LogCapture::Has(mark, u"TelemetryHelper::EvPrintSpecialLog", u"EvPrintSpecialLog(type,ext) finished result=0"));
  helper.Uninit();
  EXPECT_TRUE(LogCapture::Has(mark, u"TelemetryHelper::Uninit", u"Uninit: not initialized, nothing to do"));
}

TEST(TelemetryHelper, ALibraryMissingAnExportIsLetGoAndInitCanBeRetried) {
  FakeLibrary fake;
  fake.Take();
  const size_t mark = LogCapture::Mark();
  TelemetryHelper helper;
  EXPECT_FALSE(helper.InitFrom(FakeLibrary::Path("libTelemetryFakeIncomplete.so")));
  EXPECT_TRUE(
      LogCapture::Has(mark, u"TelemetryHelper::Init", u"Init: missing exports in Telemetry.dll, unloading module"));
  EXPECT_FALSE(helper.EvPrintSpecialLog(u"app_launch", u""));
  ASSERT_TRUE(helper.InitFrom(FakeLibrary::Path()));
  EXPECT_TRUE(helper.EvPrintSpecialLog(u"app_launch", u""));
  helper.Uninit();
  EXPECT_FALSE(helper.EvPrintSpecialLog(u"app_exit", u"")) << "stopped";
  const FakeLibrary::Record record = fake.Take();
  ASSERT_EQ(record.events.size(), 1u);
  EXPECT_EQ(record.events[0]["e_type"], "app_launch");
}

}  // namespace
