// Recording stand-ins for the scan core's tests: a result sink and an event
// relay that keep what they are handed.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "mainapp/scancore/scan_sinks.h"

struct RecordedRecord {
  std::string member;
  int status = -1;  // -1: the member takes none
  HostRecord record;
};

class RecordingSink final : public ScanRecordSink {
 public:
  void InsertFolder(int status, HostRecord r) override { keep("InsertFolder", status, std::move(r)); }
  void UpdateFolder(int status, HostRecord r) override { keep("UpdateFolder", status, std::move(r)); }
  void InsertFile(int status, HostRecord r) override { keep("InsertFile", status, std::move(r)); }
  void InsertFoundFile(HostRecord r) override { keep("InsertFoundFile", -1, std::move(r)); }
  void UpdateFile(int status, HostRecord r) override { keep("UpdateFile", status, std::move(r)); }
  std::vector<RecordedRecord> records;

 private:
  void keep(const char* member, int status, HostRecord r) { records.push_back({member, status, std::move(r)}); }
};

class RecordingRelay final : public ScanEventRelay {
 public:
  void ScanProgressChanged(int event, float value) override {
    std::lock_guard lock(mutex);
    events.emplace_back(event, value);
  }
  std::vector<std::pair<int, float>> Events() {
    std::lock_guard lock(mutex);
    return events;
  }
  std::mutex mutex;
  std::vector<std::pair<int, float>> events;
};
