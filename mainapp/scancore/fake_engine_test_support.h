// Tests only: a scripted engine table in place of libKr.so, for the scan
// drivers' decisions (what is opened, registered, scanned raw and closed).
//
// While a FakeEngine lives, g_EngineApi holds its entry points; the old table
// comes back when it goes. The volumes it "finds" are scripted: the one
// open_volume returns, and the volumes of a disk that open_disk and
// open_descriptor walk in order. Its descriptors are a real file of
// `device_bytes` bytes, mapped as drive C and PhysicalDrive12, so the
// drivers' device checks and sizes work. It records every call that matters.
// One at a time; the driver's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/kr_api.h"
#include "platform/fd/unique_fd.h"
#include "platform/folders/scoped_temp_folder_test_support.h"

struct FakeVolume {
  uint64_t start = 0;   // on its device
  uint64_t length = 0;  // how far open_disk/open_descriptor move past it
  bool scan_succeeds = true;
  int host_error = 0;       // raised by its start_scan before it returns
  std::vector<int> events;  // notify events its start_scan raises
};

class FakeEngine {
 public:
  explicit FakeEngine(uint64_t device_bytes = 64 << 20);
  ~FakeEngine();
  FakeEngine(const FakeEngine&) = delete;
  FakeEngine& operator=(const FakeEngine&) = delete;

  // Script.
  FakeVolume lettered;                // what open_volume finds
  std::vector<FakeVolume> disk;       // what the disk walk finds, ascending
  bool open_fails = false;            // open_volume / open_disk answer null
  bool descriptors_fail = false;      // volume_descriptors answers 0
  std::function<void()> during_scan;  // runs inside every start_scan
  std::function<void()> open_hook;    // runs inside open_volume

  // Record.
  struct RawOpen {
    uint64_t start, length;
  };
  std::vector<RawOpen> raw_opens;
  std::vector<std::u16string> scan_paths;  // start_scan's path, in order
  std::vector<volume_handle*> opened;      // every handle handed out
  std::vector<volume_handle*> closed;      // close_volume's, in order
  int scan_fd() const { return device_.get(); }
  // Handles opened and not closed.
  size_t OpenCount() const;

 private:
  struct Handle;
  static FakeEngine* current_;
  friend struct FakeEngineCalls;

  volume_handle* NewHandle(const FakeVolume& volume, bool raw);
  volume_handle* WalkDisk(uint64_t* position, uint64_t end);

  vq::platform::ScopedTempFolder folder_;
  vq::platform::UniqueFd device_;
  EngineApi saved_;
  std::vector<std::unique_ptr<Handle>> handles_;
};
