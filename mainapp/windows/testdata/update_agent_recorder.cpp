// An update library for the main window's tests: the three check exports
// of the real one, each writing down its arguments as texts instead of
// checking, and one more export through which the test reads them. Built
// without CheckUpdateWithAgentV2 as UpdateAgentRecorderNoV2.
#include <mutex>
#include <string>
#include <vector>

#include "platform/text/utf.h"
#include "updateagent/update_agent_api.h"

namespace {

using Call = std::vector<std::u16string>;

struct Record {
  std::mutex lock;
  std::vector<Call> calls;
};

Record& TheRecord() {
  static Record record;
  return record;
}

std::u16string Text(UpdateText text) { return text != nullptr ? std::u16string(text) : u"(null)"; }
std::u16string Number(long long value) { return vq::text::from_utf8(std::to_string(value)); }

// The export's name, then its arguments in order.
Call Common(const char16_t* name, UPDATE_COMMON_ARGS, UPDATE_AGENT_ARGS) {
  return {name,
          Text(app_name),
          Text(app_version),
          Text(plug_id),
          Text(plug_app_name),
          Text(plug_version),
          Text(channel),
          Text(new_channel),
          Text(client_arch),
          Number(silent),
          Number(silent_type),
          Number(last_active),
          Number(is_force),
          Number(window_position),
          Text(install_params),
          Text(theme_name),
          Text(display_name),
          Text(icon_path),
          Text(silent_switch),
          Text(download_page_url),
          Text(environment),
          Text(biz),
          Text(tid_arg_prefix)};
}

bool Keep(Call call) {
  std::lock_guard lock(TheRecord().lock);
  TheRecord().calls.push_back(std::move(call));
  return true;
}

}  // namespace

extern "C" {

#define RECORDER_EXPORT __attribute__((visibility("default")))

RECORDER_EXPORT bool CheckUpdateWithAgent(UPDATE_COMMON_ARGS, UPDATE_AGENT_ARGS) noexcept {
  return Keep(Common(u"CheckUpdateWithAgent", UPDATE_COMMON_NAMES, UPDATE_AGENT_NAMES));
}

RECORDER_EXPORT bool CheckUpdateWithAgentV1(UPDATE_COMMON_ARGS, UPDATE_AGENT_ARGS,
                                            UpdateAgentCallback event_callback) noexcept {
  Call call = Common(u"CheckUpdateWithAgentV1", UPDATE_COMMON_NAMES, UPDATE_AGENT_NAMES);
  call.push_back(event_callback ? u"callback" : u"(none)");
  return Keep(std::move(call));
}

#ifndef UPDATE_RECORDER_NO_V2
RECORDER_EXPORT bool CheckUpdateWithAgentV2(UPDATE_COMMON_ARGS, UPDATE_AGENT_ARGS, UpdateAgentCallback event_callback,
                                            bool international, UpdateText ui_language) noexcept {
  Call call = Common(u"CheckUpdateWithAgentV2", UPDATE_COMMON_NAMES, UPDATE_AGENT_NAMES);
  call.push_back(event_callback ? u"callback" : u"(none)");
  call.push_back(Number(international ? 1 : 0));
  call.push_back(Text(ui_language));
  return Keep(std::move(call));
}
#endif

// Moves the calls recorded so far out.
RECORDER_EXPORT void UpdateRecorderTake(std::vector<std::vector<std::u16string>>* calls) {
  std::lock_guard lock(TheRecord().lock);
  calls->swap(TheRecord().calls);
  TheRecord().calls.clear();
}
}
