// Where the engine bridge hands on what the engine reports: the records to
// the result tree (on the DATA thread) and the notify events to the scan
// drivers' relay (on the engine's calling thread). KrLogicManager holds one
// of each; they are installed at start-up before any scan and live until the
// process ends. Without a sink the records are released unread; without a
// relay the events go nowhere.
#pragma once

#include "mainapp/scancore/host_record.h"

// Every member runs on the DATA thread, one call at a time; the record is
// the caller's to keep or drop.
class ScanRecordSink {
 public:
  virtual ~ScanRecordSink() = default;
  virtual void InsertFolder(int status, HostRecord record) = 0;
  virtual void UpdateFolder(int status, HostRecord record) = 0;
  virtual void InsertFile(int status, HostRecord record) = 0;
  virtual void InsertFoundFile(HostRecord record) = 0;
  virtual void UpdateFile(int status, HostRecord record) = 0;
};

// Runs on the thread that called into the engine (SCAN or RECV); must not
// block.
class ScanEventRelay {
 public:
  virtual ~ScanEventRelay() = default;
  virtual void ScanProgressChanged(int event, float value) = 0;
};
