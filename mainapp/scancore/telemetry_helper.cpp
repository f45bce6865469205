#include "mainapp/scancore/telemetry_helper.h"

#include <ctime>
#include <string>

#include "common/app_paths.h"
#include "common/app_settings.h"
#include "common/json_utils.h"
#include "common/log_writer.h"
#include "common/maker_libs.h"
#include "common/text_utils.h"
#include "mainapp/scancore/nuv_user_client.h"
#include "platform/folders/folders.h"
#include "platform/text/utf.h"

namespace {

constexpr char16_t kInit[] = u"TelemetryHelper::Init";
constexpr char16_t kPrint[] = u"TelemetryHelper::EvPrintSpecialLog";
constexpr char16_t kPrintEx[] = u"TelemetryHelper::EvPrintSpecialLogEx";
constexpr char16_t kUninit[] = u"TelemetryHelper::Uninit";
constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorModNotFound = 126;

}  // namespace

int TelemetryLanguageCode(int language_setting) {
  switch (language_setting) {
    case kLanguageChinese: return 0;
    case kLanguageRussian: return 7;
    default: return 2;
  }
}

TelemetryHelper& TelemetryHelper::GetInstance() {
  static TelemetryHelper instance;
  return instance;
}

TelemetryHelper::~TelemetryHelper() { Uninit(); }

bool TelemetryHelper::Init() {
  return InitFrom(vq::platform::program_module_path(vq::platform::module_file_name("Telemetry.dll")));
}

bool TelemetryHelper::InitFrom(const std::string& path) {
  std::lock_guard lock(lock_);
  if (initialised_)
    return true;
  const std::u16string wide_path = vq::text::from_utf8(path);
  WriteLog(kLogTrace, kInit, __LINE__, u"Init: trying to load Telemetry.dll from [%s]", wide_path);
  vq::platform::Module library = vq::platform::Module::load_path(path);
  if (!library.loaded()) {
    const uint32_t error = vq::platform::is_regular_file(path) ? kErrorModNotFound : kErrorFileNotFound;
    WriteLog(kLogTrace, kInit, __LINE__, u"Init: LoadLibrary failed for [%s], err=%d", wide_path, error);
    return false;
  }
  auto stop = reinterpret_cast<StopFn>(library.symbol("EvStopSpecialLog"));
  auto start = reinterpret_cast<StartFn>(library.symbol("EvStartSpecialLog"));
  auto print = reinterpret_cast<PrintFn>(library.symbol("EvPrintSpecialLog"));
  WriteLog(kLogTrace, kInit, __LINE__, u"Init: proc addresses - Start[%p], Stop[%p], Print[%p]",
           reinterpret_cast<void*>(start), reinterpret_cast<void*>(stop), reinterpret_cast<void*>(print));
  if (!start || !stop || !print) {
    WriteLog(kLogTrace, kInit, __LINE__, u"Init: missing exports in Telemetry.dll, unloading module");
    return false;  // `library` unloads on the way out
  }
  library_ = std::move(library);
  stop_ = stop;
  start_ = start;
  print_ = print;
  WriteLog(kLogTrace, kInit, __LINE__, u"Init: calling EvStartSpecialLog");
  start_();
  initialised_ = true;
  started_ = true;
  WriteLog(kLogTrace, kInit, __LINE__, u"Init: EvStartSpecialLog called successfully");
  return true;
}

void TelemetryHelper::Uninit() {
  std::lock_guard lock(lock_);
  if (!initialised_) {
    WriteLog(kLogTrace, kUninit, __LINE__, u"Uninit: not initialized, nothing to do");
    return;
  }
  if (started_ && stop_) {
    WriteLog(kLogTrace, kUninit, __LINE__, u"Uninit: calling EvStopSpecialLog");
    stop_();
    WriteLog(kLogTrace, kUninit, __LINE__, u"Uninit: EvStopSpecialLog called");
  }
  library_.unload();
  initialised_ = false;
  started_ = false;
  stop_ = nullptr;
  start_ = nullptr;
  print_ = nullptr;
  WriteLog(kLogTrace, kUninit, __LINE__, u"Uninit: cleanup complete");
}

void TelemetryHelper::SetFirstEventFieldsLocked() {
  JsonSetCString(common_["mid"], GetMachineId2());
  JsonSetCString(common_["m2"], GetMachineId());
  JsonSetCString(common_["channel"], GetAppChannel());
  JsonSetCString(common_["ver"], GetFileVersionString(GetMainExePath()));
  JsonSetCString(common_["os_ver"], GetOsVersionText());
  common_["os_bit"] = "64";
  common_["entry"] = "lnk";
  common_["biz"] = "data_recovery";
  common_["total"] = 1;
  common_["sub_biz"] = "pc";
  JsonSetCString(common_["tid"], NewGuidDigits());
  common_["le"] = TelemetryLanguageCode(ReadLanguageSetting());
  common_["ip"] = "";
  common_["_to"] = 6;
  common_["batch_list"] = Json::Value(Json::arrayValue);
}

void TelemetryHelper::SetEventFieldsLocked(const std::u16string& type, const std::u16string& ext) {
  const NuvUser::UserInfo user = NuvUser::NuvUserClient::GetInstance().GetUserInfo();
  JsonSetCString(common_["xid"], user.uid);
  common_["login"] = user.bLogin ? 1 : 0;
  JsonSetCString(common_["e_type"], type);
  JsonSetCString(common_["e_id"], NewGuidDigits());
  JsonSetCString(common_["request_id"], NewGuidDigits());
  common_["local_timestamp"] = std::to_string(static_cast<int64_t>(std::time(nullptr)));
  JsonSetCString(common_["ext"], ext);
}

bool TelemetryHelper::PrintLocked(const std::u16string& text) {
  WriteLog(kLogTrace, kPrintEx, __LINE__, u"EvPrintSpecialLog(json) called, len=%d", static_cast<int>(text.size()));
  if (!print_) {
    WriteLog(kLogTrace, kPrintEx, __LINE__, u"EvPrintSpecialLog: function pointer is NULL");
    return false;
  }
  const bool queued = print_(text.c_str());
  WriteLog(kLogTrace, kPrintEx, __LINE__, u"EvPrintSpecialLog(json) returned %d", queued ? 1 : 0);
  return queued;
}

bool TelemetryHelper::EvPrintSpecialLog(const std::u16string& type, const std::u16string& ext) {
  std::lock_guard lock(lock_);
  WriteLog(kLogTrace, kPrint, __LINE__, u"EvPrintSpecialLog(type,ext) called: type=[%s] ext=[%s]", type, ext);
  if (!common_.isObject() || !common_.isMember("mid"))
    SetFirstEventFieldsLocked();
  SetEventFieldsLocked(type, ext);
  const std::u16string text = Utf8ToWideString(common_.toStyledString());
  WriteLog(kLogTrace, kPrint, __LINE__, u"EvPrintSpecialLog: payload len=%d", static_cast<int>(text.size()));
  const bool result = PrintLocked(text);
  WriteLog(kLogTrace, kPrint, __LINE__, u"EvPrintSpecialLog(type,ext) finished result=%d", result ? 1 : 0);
  return result;
}
