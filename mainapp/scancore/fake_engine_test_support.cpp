#include "mainapp/scancore/fake_engine_test_support.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>

#include "mainapp/scancore/host_callbacks.h"
#include "mainapp/scancore/kr_logic_manager.h"
#include "platform/device/device_io.h"

struct FakeEngine::Handle {
  FakeVolume volume;
  bool raw = false;
};

FakeEngine* FakeEngine::current_ = nullptr;

struct FakeEngineCalls {
  static FakeEngine& e() { return *FakeEngine::current_; }
  static FakeEngine::Handle& h(volume_handle* v) { return *reinterpret_cast<FakeEngine::Handle*>(v); }

  static volume_handle* open_volume(char16_t, controllerimpl*) {
    if (e().open_hook)
      e().open_hook();
    return e().open_fails ? nullptr : e().NewHandle(e().lettered, false);
  }
  static volume_handle* open_disk(int, uint64_t* start, uint64_t end, controllerimpl*) {
    return e().open_fails ? nullptr : e().WalkDisk(start, end);
  }
  static volume_handle* open_descriptor(int, int, int, uint64_t* start, uint64_t end, controllerimpl*) {
    return e().WalkDisk(start, end);
  }
  static void close_volume(volume_handle* v) { e().closed.push_back(v); }
  static bool start_scan(volume_handle* v, const char16_t* path, bool, controllerimpl* scan, controllerimpl*) {
    e().scan_paths.push_back(path);
    const FakeVolume& volume = h(v).volume;
    for (int event : volume.events)
      host_notify(event, 0);
    if (e().during_scan)
      e().during_scan();
    if (volume.host_error != 0)
      host_error(volume.host_error);
    if (h(v).raw)
      return true;
    if (scan->is_cancelled())
      scan->notify();
    return volume.scan_succeeds;
  }
  static int volume_descriptors(volume_handle*, int* second, int* third) {
    if (e().descriptors_fail)
      return 0;
    if (second)
      *second = e().scan_fd();
    if (third)
      *third = e().scan_fd();
    return e().scan_fd();
  }
  static uint64_t volume_start(volume_handle* v) { return h(v).volume.start; }
  static volume_handle* open_raw(int, uint64_t start, uint64_t length) {
    e().raw_opens.push_back({start, length});
    return e().NewHandle(FakeVolume{start, length}, true);
  }
};

FakeEngine::FakeEngine(uint64_t device_bytes) : saved_(g_EngineApi) {
  const std::string image = folder_ / "device.img";
  { std::ofstream(image).flush(); }
  std::filesystem::resize_file(image, device_bytes);
  device_ = vq::device::open_path(image, false);
  setenv("VQ_DEVICE_MAP", ("C=" + image + ";PhysicalDrive12=" + image).c_str(), 1);
  current_ = this;
  EngineApi api{sizeof(EngineApi)};
  api.open_volume = FakeEngineCalls::open_volume;
  api.open_disk = FakeEngineCalls::open_disk;
  api.close_volume = FakeEngineCalls::close_volume;
  api.start_scan = FakeEngineCalls::start_scan;
  api.open_descriptor = FakeEngineCalls::open_descriptor;
  api.volume_descriptors = FakeEngineCalls::volume_descriptors;
  api.volume_start = FakeEngineCalls::volume_start;
  api.open_raw = FakeEngineCalls::open_raw;
  g_EngineApi = api;
}

FakeEngine::~FakeEngine() {
  g_EngineApi = saved_;
  current_ = nullptr;
  unsetenv("VQ_DEVICE_MAP");
}

volume_handle* FakeEngine::NewHandle(const FakeVolume& volume, bool raw) {
  handles_.push_back(std::make_unique<Handle>(Handle{volume, raw}));
  auto* handle = reinterpret_cast<volume_handle*>(handles_.back().get());
  opened.push_back(handle);
  return handle;
}

volume_handle* FakeEngine::WalkDisk(uint64_t* position, uint64_t end) {
  for (const FakeVolume& volume : disk) {
    if (volume.start >= *position && volume.start < end) {
      *position = volume.start + volume.length;
      return NewHandle(volume, false);
    }
  }
  *position = end;
  return nullptr;
}

size_t FakeEngine::OpenCount() const {
  size_t open = 0;
  for (volume_handle* handle : opened)
    open += std::count(closed.begin(), closed.end(), handle) == 0 ? 1 : 0;
  return open;
}
