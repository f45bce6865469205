#include "telemetry/telemetry_test_support.h"

#include <time.h>

#include "platform/net/testing/test_http_server.h"
#include "platform/text/utf.h"
#include "platform/zel/zel_net.h"
#include "telemetry/telemetry_settings.h"

namespace vq::telemetry::testing {

TelemetryTestEnv::TelemetryTestEnv() {
  env_.set("XDG_CONFIG_HOME", (temp_ / "user").c_str());
  env_.set("VQ_MACHINE_SETTINGS_DIR", (temp_ / "machine").c_str());
  env_.set("TZ", "UTC");
  tzset();
  (void)platform::SettingsStore::current_user().set_string(kZelNetSettingsKey, kZelNetCaBundleValue,
                                                           text::from_utf8(net::testing::test_certificate_authority()));
}

TelemetryTestEnv::TimeZoneReread::~TimeZoneReread() { tzset(); }

void TelemetryTestEnv::SetService(int port, const std::string& fallback_addresses) {
  platform::SettingsStore store = machine();
  (void)store.set_string(kTelemetrySettingsKey, u"host", text::from_utf8("localhost:" + std::to_string(port)));
  (void)store.set_string(kTelemetrySettingsKey, u"fallbackAddresses", text::from_utf8(fallback_addresses));
}

namespace {

std::string AddressOf(const std::string& resolve) {
  // "host:port:address"
  size_t colon = resolve.rfind(':');
  return colon == std::string::npos ? std::string() : resolve.substr(colon + 1);
}

}  // namespace

PostResult ScriptedPoster::Post(const std::string& url, const std::string& body, const std::string& resolve) {
  Answer answer;
  {
    std::lock_guard lock(mu_);
    calls_.push_back({url, body, resolve});
    answer = answer_;
  }
  return answer(AddressOf(resolve));
}

std::vector<PostCall> ScriptedPoster::calls() const {
  std::lock_guard lock(mu_);
  return calls_;
}

std::vector<std::string> ScriptedPoster::routes() const {
  std::vector<std::string> routes;
  for (const PostCall& call : calls())
    routes.push_back(AddressOf(call.resolve));
  return routes;
}

void ScriptedPoster::set_answer(Answer answer) {
  std::lock_guard lock(mu_);
  answer_ = std::move(answer);
}

ScriptedPoster::Answer DeliverOn(std::vector<std::string> addresses, double total_seconds) {
  return [addresses, total_seconds](const std::string& address) {
    PostResult result;
    result.timings.total = total_seconds;
    result.code = 500;
    for (const std::string& good : addresses) {
      if (good == address)
        result.code = 200;
    }
    return result;
  };
}

void RecordingReporter::Report(std::u16string_view event, const std::string& route, long code, const PostTimings&) {
  calls.push_back({std::u16string(event), route, code});
}

bool RecordingSubmitter::Submit(const ReportFields& fields) {
  std::lock_guard lock(mu_);
  reports_.push_back(fields);
  return accept;
}

std::vector<ReportFields> RecordingSubmitter::reports() const {
  std::lock_guard lock(mu_);
  return reports_;
}

std::u16string FieldValue(const ReportFields& fields, const std::u16string& key) {
  for (const auto& [name, value] : fields) {
    if (name == key)
      return value;
  }
  return u"<absent>";
}

}  // namespace vq::telemetry::testing
