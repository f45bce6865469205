// Sending one usage event: an HTTPS POST of its JSON to the telemetry
// service over a sequence of routes to the one service:
//   1. the route that worked for the previous event, when one did;
//   2. plain name resolution;
//   3. the address of the computer's region (region.h);
//   4. every fallback address in order (the region's included).
// An address is pinned with a resolve entry, so TLS still checks the
// service's name. The first route that answers HTTP 200 delivers the event
// and is remembered for the next one. Every failed attempt, and a delivery
// by name resolution or an address that took 8 s or more, is reported
// (DeliveryReporter). Before sending, the previous request's timings and
// event id are written into the event's "key" object.
//
// The event goes out as UTF-8. Send stops with false after the request in
// flight once the quit flag is set. EventSender is used by one thread at a
// time (the upload thread); it keeps the last route and timings between
// events for the life of the logger.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "telemetry/delivery_report.h"
#include "telemetry/net_base_client.h"
#include "telemetry/region.h"
#include "telemetry/telemetry_settings.h"

namespace vq::telemetry {

class DeliveryReporter {
 public:
  virtual ~DeliveryReporter() = default;
  // One attempt at `event` by `route` (address or host name) ended with
  // `code` after `timings`.
  virtual void Report(std::u16string_view event, const std::string& route, long code, const PostTimings& timings) = 0;
};

class EventSender {
 public:
  static constexpr double kSlowSeconds = 8.0;

  EventSender(Poster& poster, DeliveryReporter& reporter, TelemetryCounters& counters, const std::atomic<bool>& quit,
              TelemetrySettings settings, std::function<std::string()> country = nullptr);

  // True when the service answered 200 on some route.
  bool Send(std::u16string_view event);
  // The event with the previous request's timings in its "key" object (when
  // it has one); remembers the event's "e_id" for the next one.
  std::u16string AddTimings(std::u16string_view event);
  Region GetRegion();

  const std::string& last_route() const { return last_route_; }
  bool last_route_worked() const { return last_route_worked_; }

 private:
  enum class Attempt { Delivered, Failed, Quit };
  // One POST by `route` (empty: name resolution); remembers its timings and
  // reports it when it failed, or when it was slow and `report_slow`.
  Attempt Try(std::u16string_view event, const std::string& body, const std::string& route, bool report_slow);
  bool Deliver(std::u16string_view event, const std::string& body);

  Poster& poster_;
  DeliveryReporter& reporter_;
  TelemetryCounters& counters_;
  const std::atomic<bool>& quit_;
  TelemetrySettings settings_;
  std::function<std::string()> country_;
  std::optional<std::string> country_code_;
  std::string last_route_;
  bool last_route_worked_ = false;
  PostTimings last_timings_;
  std::u16string last_event_id_;
};

}  // namespace vq::telemetry
