// A stand-in maker library for the loader's failure paths, installed in the
// program folder by the tests' build. VQ_ZEL_FIXTURE picks its behaviour at
// the time InitLibs runs: "negative" (InitLibs fails), "no_check" (slot 25
// left empty), "check_fails" (the level check answers 1); anything else
// behaves well. It exports no CreateObject.
#include <cstdlib>
#include <cstring>

#include "platform/zel/zel_library.h"

namespace {
int check_ok(long) { return 0; }
int check_fails(long) { return 1; }
}  // namespace

ZEL_EXPORT int InitLibs(void** table) {
  const char* mode = std::getenv("VQ_ZEL_FIXTURE");
  mode = mode ? mode : "";
  if (std::strcmp(mode, "negative") == 0)
    return -1;
  if (std::strcmp(mode, "no_check") != 0)
    table[kZelNetCheckSlot] = reinterpret_cast<void*>(std::strcmp(mode, "check_fails") == 0 ? &check_fails : &check_ok);
  return 0;
}
