// Test support of the telemetry library: private settings hives that trust
// the test server's authority, and scripted stand-ins for the network and
// the reporting object.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/folders/scoped_env_test_support.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/settings/settings_store.h"
#include "telemetry/delivery_report.h"
#include "telemetry/event_sender.h"
#include "telemetry/net_base_client.h"

namespace vq::telemetry::testing {

// Both settings hives in a fresh folder, HTTPS trusting the test authority,
// and local time in UTC; all put back afterwards.
class TelemetryTestEnv {
 public:
  TelemetryTestEnv();
  platform::SettingsStore machine() const { return platform::SettingsStore::local_machine(); }
  // The service's settings: host "localhost:port" and the fallback list.
  void SetService(int port, const std::string& fallback_addresses);

 private:
  // Destroyed after env_ has put TZ back, so the C library reads it again.
  struct TimeZoneReread {
    ~TimeZoneReread();
  };
  platform::ScopedTempFolder temp_;
  TimeZoneReread time_zone_;
  platform::ScopedEnv env_;
};

struct PostCall {
  std::string url;
  std::string body;
  std::string resolve;
};

// Answers each POST with answer(resolve address, or "" for name
// resolution); records the calls.
class ScriptedPoster final : public Poster {
 public:
  using Answer = std::function<PostResult(const std::string& address)>;
  explicit ScriptedPoster(Answer answer) : answer_(std::move(answer)) {}
  PostResult Post(const std::string& url, const std::string& body, const std::string& resolve) override;
  std::vector<PostCall> calls() const;
  // The address of each call ("" for name resolution).
  std::vector<std::string> routes() const;
  void set_answer(Answer answer);

 private:
  mutable std::mutex mu_;
  Answer answer_;
  std::vector<PostCall> calls_;
};

// A poster whose listed addresses deliver (200) and all others fail (500);
// "" stands for name resolution.
ScriptedPoster::Answer DeliverOn(std::vector<std::string> addresses, double total_seconds = 0.1);

struct ReportCall {
  std::u16string event;
  std::string route;
  long code = 0;
};

class RecordingReporter final : public DeliveryReporter {
 public:
  void Report(std::u16string_view event, const std::string& route, long code, const PostTimings&) override;
  std::vector<ReportCall> calls;
};

class RecordingSubmitter final : public ReportSubmitter {
 public:
  bool Submit(const ReportFields& fields) override;
  std::vector<ReportFields> reports() const;
  bool accept = true;

 private:
  mutable std::mutex mu_;
  std::vector<ReportFields> reports_;
};

// The value of `key` among `fields`; "<absent>" when it is not there.
std::u16string FieldValue(const ReportFields& fields, const std::u16string& key);

}  // namespace vq::telemetry::testing
