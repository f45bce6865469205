// A host for engine tests: records every callback the engine makes, owns the
// result records, and drives scans through the in-process engine tables.
// One FakeHost is active at a time (the callbacks are plain functions).
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/kr_api.h"

namespace kr::testing {

// A controller whose answers tests set.
class TestController : public controllerimpl {
 public:
  bool is_cancelled() override {
    ++polls;
    if (cancel_after_polls >= 0 && polls > cancel_after_polls)
      cancelled = true;
    return cancelled;
  }
  void notify() override { ++notified; }
  void cancel() override {
    ++cancel_calls;
    cancelled = true;
  }

  std::atomic<bool> cancelled{false};
  int64_t cancel_after_polls = -1;  // < 0: never by itself
  std::atomic<int64_t> polls{0};
  int notified = 0;
  int cancel_calls = 0;
};

struct Event {
  enum Kind { notify, data, host_error, log } kind;
  int code = 0;       // event, operation or error code
  float value = 0;    // notify value
  int status = 0;     // data: directory_status
  size_t record = 0;  // data: index into records
};

struct Record {
  int operation = 0;
  int status = 0;
  std::u16string name;
  bool has_name = false;
  std::u16string create_time, access_time, modify_time;
  uint32_t attributes = 0;
  bool deleted = false;
  void* context = nullptr;
  void* parent_context = nullptr;
};

class FakeHost {
 public:
  FakeHost();
  ~FakeHost();
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  HostCallbacks callbacks{};
  EngineApi api{};

  std::vector<Event> events;
  std::vector<Record> records;
  std::vector<std::u16string> log_lines;
  // Answer of waitfor_deep_scan (set callbacks.waitfor_deep_scan to null to
  // leave it out).
  int deep_scan_answer = 0;
  // data() answers -1 for a record whose parent context it has not seen yet.
  bool refuse_unknown_parents = false;
  // The same for every such record, however often it comes, as a host that
  // builds its tree from known parents does. A record offered again and
  // refused again is the host's (freed with it); `refused` names them all.
  bool keep_refusing_unknown_parents = false;
  std::vector<std::u16string> refused;

  std::vector<int> notify_codes() const;
  // The notify events other than scan_progress and sectors_unreadable: the
  // stages of a scan.
  std::vector<int> stage_events() const;
  std::vector<int> host_errors() const;
  // Records by operation, in order.
  std::vector<Record> records_with(int operation) const;
  bool logged(std::u16string_view fragment) const;
  void clear();

  // initialize() into `api` with `callbacks`; returns its result.
  int initialize();

 private:
  static void on_notify(int event, float value);
  static int on_data(int operation, int status, void* record);
  static void* on_alloc(uint32_t size);
  static void on_free(void* block);
  static void on_log(const char16_t* line);
  static void on_host_error(int code);
  static int on_waitfor_deep_scan();
  std::vector<void*> seen_contexts_;
  std::vector<void*> refused_records_;  // refused under keep_refusing_unknown_parents
};

// An image file opened whole through a fresh host's table, as a host opens a
// descriptor, and scanned whole ("C:\"); closed with the object. `handle`
// is null (and the test failed) when the image holds no volume. With a deep
// answer the scan is started with the deep flag and the host answers the
// deep-scan question so; without one the deep flag is off.
class ScannedImage {
 public:
  explicit ScannedImage(const std::string& image, std::optional<int> deep_scan_answer = std::nullopt);
  ~ScannedImage();
  ScannedImage(const ScannedImage&) = delete;
  ScannedImage& operator=(const ScannedImage&) = delete;

  FakeHost host;
  TestController controller;
  volume_handle* handle = nullptr;
  bool scanned = false;  // what start_scan answered
};

}  // namespace kr::testing
