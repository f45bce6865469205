// The statistics event of the installer and the uninstaller: one JSON record
// per event, built on the caller's thread and sent on a thread of its own
// (stat_sender.h) that the caller never waits for; whether it arrived is
// never known. A program gives its events in flight a short grace before it
// ends (WaitForStatEvents) and then ends without running its static
// destructors under them (they would tear down what those threads use); an
// event still in flight then is lost.
//
// The record (members in key order, jsoncpp's styled text, UTF-8):
//   mid, m2        the machine identifiers (install/machineid)
//   channel        the channel given, else the stored install channel
//   ver, os_ver    the running program's version, the system's version
//   os_bit "64", entry ("setup" or "remover"), biz "data_recovery",
//   total 1, sub_biz "pc", ip "", _to 6, batch_list [], xid "", login 0
//   tid, e_id, request_id   three new ids, 32 upper-case hex digits each
//   le             language code: English 2, Chinese 0, Russian 7
//   e_type         the event name
//   local_timestamp seconds since 1970 as decimal text
//   ext            the extra text (a small JSON text, or "")
// Any thread; nothing throws.
#pragma once

#include <json/json.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "install/stats/stat_sender.h"

// Where a record's facts come from; ProcessStatSources() gives the real ones.
struct StatEventSources {
  std::function<std::u16string()> mid;
  std::function<std::u16string()> m2;
  std::function<std::u16string()> stored_channel;
  std::function<std::u16string()> version;
  std::function<std::u16string()> os_version;
  std::function<int()> language_setting;
  std::function<std::u16string()> new_id;
  std::function<int64_t()> now_seconds;
};

StatEventSources ProcessStatSources();

// The record's "le" for a stored language setting.
int StatLanguageCode(int language_setting);

Json::Value BuildStatRecord(std::u16string_view event, std::u16string_view ext, std::u16string_view entry,
                            std::u16string_view channel, const StatEventSources& sources);
// The styled text of {"update": flag}, the installer's extra text.
std::u16string UpdateExtText(bool update);

// Builds the record and sends it on a new detached thread.
void PostStatEvent(std::u16string_view event, std::u16string_view ext, std::u16string_view entry,
                   std::u16string_view channel, const StatEventSources& sources, const StatEndpoint& endpoint);
void PostStatEvent(std::u16string_view event, std::u16string_view ext, std::u16string_view entry,
                   std::u16string_view channel);

// Waits until every event posted so far has been sent or given up; false
// when `limit` passed first.
bool WaitForStatEvents(std::chrono::milliseconds limit);

// The installer's form: entry "setup".
void ReportClientEvent(std::u16string_view event, std::u16string_view ext, std::u16string_view channel);
