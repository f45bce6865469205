// Reports of delivery problems: when an upload attempt fails, or succeeds
// only slowly, a flat set of key/value texts describing the event, the
// route, the result and the timings goes to the reporting object of
// libZelUtil (kZelEventReport in platform/zel/zel_abi.h).
//
// BuildReportFields is pure. ZelUtilReportSubmitter loads libZelUtil from
// the program folder once per process (the outcome is kept, failure too)
// and submits each report on the calling thread, the upload thread.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "telemetry/net_base_client.h"

namespace vq::telemetry {

using ReportFields = std::vector<std::pair<std::u16string, std::u16string>>;

// Running counts of the library's own success, shown in every report.
struct TelemetryCounters {
  std::atomic<int> sends_delivered{0};
  std::atomic<int> sends_failed{0};
  std::atomic<int> reports_accepted{0};
  std::atomic<int> reports_refused{0};
};

// The fields for one attempt at `event`, in the order they are submitted;
// none when the event is not a JSON object. `route` is the pinned address or
// the service's host name; `code` the HTTP status or libcurl's result code.
std::optional<ReportFields> BuildReportFields(std::u16string_view event, const std::string& route, long code,
                                              const PostTimings& timings, const TelemetryCounters& counters,
                                              size_t queued_events);

class ReportSubmitter {
 public:
  virtual ~ReportSubmitter() = default;
  // True when the report was accepted.
  virtual bool Submit(const ReportFields& fields) = 0;
};

class ZelUtilReportSubmitter final : public ReportSubmitter {
 public:
  explicit ZelUtilReportSubmitter(std::u16string product_id) : product_id_(std::move(product_id)) {}
  bool Submit(const ReportFields& fields) override;

 private:
  std::u16string product_id_;
};

}  // namespace vq::telemetry
