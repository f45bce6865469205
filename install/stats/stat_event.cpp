#include "install/stats/stat_event.h"

#include <openssl/crypto.h>

#include <ctime>

#include "common/app_paths.h"
#include "common/app_settings.h"
#include "common/text_utils.h"
#include "install/logger/cx_logger.h"
#include "install/machineid/machine_id.h"
#include "platform/text/utf.h"
#include "platform/thread/task_group.h"

namespace {

std::string Utf8(std::u16string_view text) { return vq::text::to_utf8(text); }

// The events being sent. Never destroyed: a sending thread may still touch
// it while the program ends.
vq::platform::TaskGroup& Sending() {
  static auto* const in_flight = new vq::platform::TaskGroup;
  return *in_flight;
}

}  // namespace

StatEventSources ProcessStatSources() {
  StatEventSources sources;
  sources.mid = [] { return GetMachineIdText(); };
  sources.m2 = [] { return GetMachineId2Text(); };
  sources.stored_channel = [] { return GetAppChannel(); };
  sources.version = [] { return GetOwnFileVersion(); };
  sources.os_version = [] { return GetOsVersionText(); };
  sources.language_setting = [] { return ReadLanguageSetting(); };
  sources.new_id = NewGuidDigits;
  sources.now_seconds = [] { return static_cast<int64_t>(std::time(nullptr)); };
  return sources;
}

int StatLanguageCode(int language_setting) {
  switch (language_setting) {
    case kLanguageChinese: return 0;
    case kLanguageRussian: return 7;
    default: return 2;
  }
}

Json::Value BuildStatRecord(std::u16string_view event, std::u16string_view ext, std::u16string_view entry,
                            std::u16string_view channel, const StatEventSources& sources) {
  Json::Value record(Json::objectValue);
  // The mid first: its store makes the key the m2 is cached under.
  record["mid"] = Utf8(sources.mid());
  record["m2"] = Utf8(sources.m2());
  record["channel"] = Utf8(channel.empty() ? sources.stored_channel() : std::u16string(channel));
  record["ver"] = Utf8(sources.version());
  record["os_ver"] = Utf8(sources.os_version());
  record["os_bit"] = "64";
  record["entry"] = Utf8(entry);
  record["biz"] = "data_recovery";
  record["total"] = 1;
  record["sub_biz"] = "pc";
  record["tid"] = Utf8(sources.new_id());
  record["le"] = StatLanguageCode(sources.language_setting());
  record["ip"] = "";
  record["_to"] = 6;
  record["batch_list"] = Json::Value(Json::arrayValue);
  record["xid"] = "";
  record["login"] = 0;
  record["e_type"] = Utf8(event);
  record["e_id"] = Utf8(sources.new_id());
  record["request_id"] = Utf8(sources.new_id());
  record["local_timestamp"] = std::to_string(sources.now_seconds());
  record["ext"] = Utf8(ext);
  return record;
}

std::u16string UpdateExtText(bool update) {
  Json::Value ext(Json::objectValue);
  ext["update"] = update;
  return vq::text::from_utf8(Json::StyledWriter().write(ext));
}

void PostStatEvent(std::u16string_view event, std::u16string_view ext, std::u16string_view entry,
                   std::u16string_view channel, const StatEventSources& sources, const StatEndpoint& endpoint) {
  std::string body = Json::StyledWriter().write(BuildStatRecord(event, ext, entry, channel, sources));
  // No thread: the event is lost, as any other failure loses it.
  const auto started = Sending().start("Stat Sender", [body = std::move(body), endpoint] {
    (void)SendStatRequest(body, endpoint);
    // TLS leaves per-thread state that is otherwise freed only once the
    // thread has ended, after the program may already have counted it done.
    OPENSSL_thread_stop();
  });
  if (!started)
    CxLogger::Instance()->Write(u"StatEvent", u"No thread to send the event %s: it is lost",
                                std::u16string(event).c_str());
}

bool WaitForStatEvents(std::chrono::milliseconds limit) { return Sending().wait_all(limit); }

void PostStatEvent(std::u16string_view event, std::u16string_view ext, std::u16string_view entry,
                   std::u16string_view channel) {
  PostStatEvent(event, ext, entry, channel, ProcessStatSources(), ProcessStatEndpoint());
}

void ReportClientEvent(std::u16string_view event, std::u16string_view ext, std::u16string_view channel) {
  PostStatEvent(event, ext, u"setup", channel);
}
