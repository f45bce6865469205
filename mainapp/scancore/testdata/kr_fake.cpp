// Stand-ins for the engine library, one per way loading it can fail. Built
// several times with KR_FAKE_MODE set:
//   1 no "initialize" export
//   2 "initialize" refuses (answers 0)
//   3 "initialize" succeeds but leaves recover_item empty
#include "engine/kr_api.h"

#ifndef KR_FAKE_MODE
#error "KR_FAKE_MODE names the fake's behaviour"
#endif

#if KR_FAKE_MODE == 1
extern "C" __attribute__((visibility("default"))) int not_initialize(HostCallbacks*, EngineApi*) { return 1; }
#elif KR_FAKE_MODE == 2
extern "C" __attribute__((visibility("default"))) int initialize(HostCallbacks*, EngineApi*) { return 0; }
#elif KR_FAKE_MODE == 3
namespace {

volume_handle* fake_open_volume(char16_t, controllerimpl*) { return nullptr; }
volume_handle* fake_open_disk(int, uint64_t*, uint64_t, controllerimpl*) { return nullptr; }
bool fake_start_scan(volume_handle*, const char16_t*, bool, controllerimpl*, controllerimpl*) { return false; }

}  // namespace

extern "C" __attribute__((visibility("default"))) int initialize(HostCallbacks*, EngineApi* api) {
  api->open_volume = fake_open_volume;
  api->open_disk = fake_open_disk;
  api->start_scan = fake_start_scan;
  api->recover_item = nullptr;
  return 1;
}
#endif
