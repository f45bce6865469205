#include "telemetry/delivery_report.h"

#include <mutex>

#include "platform/module/module.h"
#include "platform/text/utf.h"
#include "platform/text/wformat.h"
#include "platform/zel/zel_abi.h"
#include "telemetry/event_json.h"

namespace vq::telemetry {

namespace {

constexpr uint32_t kSubmitTimeoutMs = 5000;

std::u16string Seconds(double value) { return text::wformat(u"%.5f", value); }

// The library and its CreateObject, loaded once per process.
ZelCreateObjectFn ZelUtilCreateObject() {
  static std::once_flag once;
  static platform::Module* module = nullptr;
  static ZelCreateObjectFn create = nullptr;
  std::call_once(once, [] {
    auto loaded = std::make_unique<platform::Module>(platform::Module::load("ZelUtil.dll"));
    if (!loaded->loaded())
      return;
    auto init = reinterpret_cast<ZelInitLibsFn>(loaded->symbol("InitLibs"));
    void* table[kZelExportSlots] = {};
    table[0] = reinterpret_cast<void*>(uintptr_t{256});
    auto candidate = reinterpret_cast<ZelCreateObjectFn>(loaded->symbol("CreateObject"));
    if ((init && init(table) != 0) || !candidate)
      return;
    create = candidate;
    // Kept loaded for the life of the process: reports may come until exit.
    module = loaded.release();
  });
  (void)module;
  return create;
}

}  // namespace

std::optional<ReportFields> BuildReportFields(std::u16string_view event, const std::string& route, long code,
                                              const PostTimings& timings, const TelemetryCounters& counters,
                                              size_t queued_events) {
  std::optional<Json::Value> parsed = ParseEvent(event);
  if (!parsed || !parsed->isObject())
    return std::nullopt;
  const Json::Value& json = *parsed;
  ReportFields fields = {
      {u"b", TextMember(json, "e_id")},
      {u"e", TextMember(json, "e_type")},
      {u"lan", TextMember(json, "le")},
      {u"ch", TextMember(json, "channel")},
      {u"ver", TextMember(json, "ver")},
      {u"d", text::wformat(u"%d", code)},
      {u"ba", text::from_utf8(route)},
      {u"iever", Seconds(timings.name_lookup)},
      {u"syssp", Seconds(timings.connect)},
      {u"nb", Seconds(timings.app_connect)},
      {u"brz", Seconds(timings.start_transfer)},
      {u"osser", Seconds(timings.total)},
      {u"cs", Seconds(timings.upload_ms / 1000.0)},
  };
  const Json::Value& key = json["key"];
  if (key.isObject())
    fields.emplace_back(u"f", TextMember(key, "mod_ver"));
  fields.emplace_back(u"dbro", text::wformat(u"%s|%s|%d|%d|%d|%d|%d", TextMember(key, "NetQuerySucc"),
                                             TextMember(key, "NetQueryFailed"), counters.reports_accepted.load(),
                                             counters.reports_refused.load(), counters.sends_delivered.load(),
                                             counters.sends_failed.load(), static_cast<int>(queued_events)));
  return fields;
}

bool ZelUtilReportSubmitter::Submit(const ReportFields& fields) {
  ZelCreateObjectFn create = ZelUtilCreateObject();
  if (!create)
    return false;
  void* object = nullptr;
  if (create(&kZelEventReport, &object) < 0 || !object)
    return false;
  auto* report = static_cast<IZelEventReport*>(object);
  bool accepted = false;
  if (report->SetProduct(product_id_.c_str()) >= 0 && report->SetSource(u"tray") >= 0) {
    for (const auto& [key, value] : fields)
      report->AddField(key.c_str(), value.c_str(), 0);  // a refused field is left out
    report->AddField(u"a", u"ev_client_cloud", 0);
    int32_t outcome = 0;
    accepted = report->Submit(kSubmitTimeoutMs, &outcome) >= 0;
  }
  report->Release();
  return accepted;
}

}  // namespace vq::telemetry
