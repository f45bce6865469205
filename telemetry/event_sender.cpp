#include "telemetry/event_sender.h"

#include "platform/text/utf.h"
#include "platform/text/wformat.h"
#include "telemetry/event_json.h"
#include "telemetry/region.h"

namespace vq::telemetry {

namespace {

std::string Seconds(double value) { return text::nformat("%.5f", value); }

}  // namespace

EventSender::EventSender(Poster& poster, DeliveryReporter& reporter, TelemetryCounters& counters,
                         const std::atomic<bool>& quit, TelemetrySettings settings,
                         std::function<std::string()> country)
    : poster_(poster),
      reporter_(reporter),
      counters_(counters),
      quit_(quit),
      settings_(std::move(settings)),
      country_(country ? std::move(country) : &SystemCountryCode) {}

std::u16string EventSender::AddTimings(std::u16string_view event) {
  std::u16string out(event);
  std::optional<Json::Value> json = ParseEvent(event);
  if (!json || !json->isObject())
    return out;
  if (json->isMember("key") && (*json)["key"].isObject()) {
    Json::Value& key = (*json)["key"];
    key["dns"] = Seconds(last_timings_.name_lookup);
    key["connect"] = Seconds(last_timings_.connect);
    key["appconnect"] = Seconds(last_timings_.app_connect);
    key["start_transfer"] = Seconds(last_timings_.start_transfer);
    key["total_time"] = Seconds(last_timings_.total);
    key["UploadTime"] = Seconds(last_timings_.upload_ms / 1000.0);
    key["last_ip"] = last_route_;
    key["last_eid"] = text::to_utf8(last_event_id_);
    out = WriteOneLine(*json);
  }
  if ((*json)["e_id"].isString())
    last_event_id_ = text::from_utf8((*json)["e_id"].asString());
  return out;
}

Region EventSender::GetRegion() {
  if (!country_code_)
    country_code_ = country_();
  return RegionOfCountry(*country_code_);
}

EventSender::Attempt EventSender::Try(std::u16string_view event, const std::string& body, const std::string& route,
                                      bool report_slow) {
  const PostResult result =
      poster_.Post(settings_.Url(), body, route.empty() ? std::string() : settings_.ResolveEntry(route));
  last_timings_ = result.timings;
  if (quit_.load())
    return Attempt::Quit;
  if (!result.delivered() || (report_slow && result.timings.total >= kSlowSeconds)) {
    reporter_.Report(event, route.empty() ? settings_.host_name : route, result.code, result.timings);
    if (quit_.load())
      return Attempt::Quit;
  }
  return result.delivered() ? Attempt::Delivered : Attempt::Failed;
}

bool EventSender::Deliver(std::u16string_view event, const std::string& body) {
  if (last_route_worked_) {
    Attempt attempt = Try(event, body, last_route_, false);
    if (attempt != Attempt::Failed)
      return attempt == Attempt::Delivered;
    last_route_worked_ = false;
  }
  std::vector<std::string> routes = {std::string()};
  const std::vector<std::string>& addresses = settings_.fallback_addresses;
  if (size_t index = RegionAddressIndex(GetRegion()); index < addresses.size())
    routes.push_back(addresses[index]);
  routes.insert(routes.end(), addresses.begin(), addresses.end());
  for (const std::string& route : routes) {
    Attempt attempt = Try(event, body, route, true);
    if (attempt == Attempt::Quit)
      return false;
    if (attempt == Attempt::Delivered) {
      last_route_worked_ = true;
      last_route_ = route;
      return true;
    }
  }
  return false;
}

bool EventSender::Send(std::u16string_view event) {
  if (quit_.load() || event.empty())
    return false;
  const std::u16string with_timings = AddTimings(event);
  const bool delivered = Deliver(with_timings, text::to_utf8(with_timings));
  if (quit_.load())
    return false;
  (delivered ? counters_.sends_delivered : counters_.sends_failed).fetch_add(1);
  return delivered;
}

}  // namespace vq::telemetry
