// libZelNetBase: fills slot kZelNetCheckSlot with its level check, which the
// main program calls once after loading to make sure the library is one it
// can use.
#include "platform/zel/zel_library.h"

namespace {

int check_level(int level) { return level >= 1 && level <= kZelNetLevel ? 0 : -1; }

}  // namespace

ZEL_EXPORT int InitLibs(void** table) {
  if (!table)
    return -1;
  table[kZelNetCheckSlot] = reinterpret_cast<void*>(&check_level);
  return 0;
}

ZEL_EXPORT int32_t CreateObject(const ZelGuid* iid, void** object) { return zel_create_no_object(iid, object); }
