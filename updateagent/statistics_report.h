// The agent's statistics reports: one GET of the statistics endpoint whose
// query names the event ("action", "e_type=upgrade", a fresh "e_id") and the
// task's fields. Every value is escaped for a query (only letters, digits and
// ! ' ( ) * - . / : _ ~ stand as they are), so no text of a caller or the
// machine can add or change a parameter.
//
// The reports are sent by NetworkModule::ReportInstFinish (on a thread of
// their own) and NetworkModule::ReportInstFinishSync (on the calling
// thread). Any thread.
#pragma once

#include <string>

#include "updateagent/update_task_info.h"

struct StatisticsIdentity {
  std::u16string m2;
  std::u16string mid;
  std::u16string system_version;
};

// The full URL of one report.
std::string StatisticsReportUrl(const update_interface_helper::UpdateTaskInfo& task, const StatisticsIdentity& identity,
                                std::u16string_view event_id);

// The time-out of the synchronous report: report_timeout_s seconds, 5 when
// that is zero or less.
long ReportTimeoutMs(const update_interface_helper::UpdateTaskInfo& task);
