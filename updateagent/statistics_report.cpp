#include "updateagent/statistics_report.h"

#include <chrono>

#include "common/log_writer.h"
#include "common/maker_libs.h"
#include "common/text_utils.h"
#include "envelope/api_envelope.h"
#include "http/easy_curl.h"
#include "platform/text/utf.h"
#include "platform/thread/task_group.h"
#include "updateagent/network_module.h"
#include "updateagent/update_service_settings.h"

using update_interface_helper::UpdateTaskInfo;

namespace {

constexpr long kDefaultReportTimeoutMs = 5000;

// Reports still on their way. Never destroyed: a report thread ends after
// the exit wait below may have given up on it.
vq::platform::TaskGroup& PendingReports() {
  static auto* pending = new vq::platform::TaskGroup;
  return *pending;
}

// Made by the first report, so it goes before the logging and transfer state
// made earlier: exit (or unloading the library) waits a while for reports
// in flight instead of freeing what their threads still use.
struct ExitWait {
  ~ExitWait() { (void)PendingReports().wait_all(std::chrono::milliseconds(kDefaultReportTimeoutMs)); }
};

StatisticsIdentity CurrentIdentity() { return {GetMachineId(), GetMachineId2(), SystemVersionText()}; }

// The request of one report; its result (0: no transfer error).
int PerformReport(const std::string& url, long timeout_ms) {
  CHttpRequest request;
  if (!request.IsValid())
    return CURLE_FAILED_INIT;
  CEasyCurl& curl = request.Curl();
  curl.AddHeaderLine("Content-Type: application/x-www-form-urlencoded");
  curl.SetUrl(vq::text::from_utf8(url));
  if (timeout_ms > 0)
    curl.SetTimeoutMs(timeout_ms);
  return curl.Request(u"", false);
}

}  // namespace

long ReportTimeoutMs(const UpdateTaskInfo& task) {
  return task.report_timeout_s > 0 ? static_cast<long>(task.report_timeout_s) * 1000 : kDefaultReportTimeoutMs;
}

std::string StatisticsReportUrl(const UpdateTaskInfo& task, const StatisticsIdentity& identity,
                                std::u16string_view event_id) {
  const std::pair<const char*, std::u16string_view> fields[] = {
      {"m2", identity.m2},
      {"mid", identity.mid},
      {"sysver", identity.system_version},
      {"_to", u"3"},
      {"total", u"1"},
      {"action", task.action},
      {"e_type", u"upgrade"},
      {"e_id", event_id},
      {"biz", task.biz},
      {"ver", task.ver},
      {"tid", task.tid},
      {"channel", task.new_channel},
      {"ochannel", task.channel},
      {"from", task.from},
      {"sub_biz", task.sub_biz},
  };
  std::string url = StatisticsUrl(LoadUpdateServiceSettings(), task.environment);
  char separator = '?';
  for (const auto& [name, value] : fields) {
    url += separator;
    url += name;
    url += '=';
    url += EscapeSealedField(vq::text::to_utf8(value));
    separator = '&';
  }
  return url;
}

bool NetworkModule::ReportInstFinishSync(const UpdateTaskInfo& task) {
  return PerformReport(StatisticsReportUrl(task, CurrentIdentity(), NewGuidDigits()), ReportTimeoutMs(task)) == 0;
}

void NetworkModule::ReportInstFinish(const UpdateTaskInfo& task) {
  static ExitWait exit_wait;
  std::string url = StatisticsReportUrl(task, CurrentIdentity(), NewGuidDigits());
  // Without a thread the report is lost, as a failed transfer loses it.
  if (!PendingReports().start("Statistics", [url = std::move(url)] { PerformReport(url, 0); }))
    VQ_LOG(kLogError, u"No thread for the install report of task %u: it is lost", task.task_id);
}
