// libZelNetBase: the maker's HTTP(S) library, backed by libcurl's easy
// interface (zel_net_curl.h). InitLibs fills the table entries of zel_net.h;
// entry 24 (slot kZelNetCheckSlot) is libcurl's global initialisation, which
// loaders call once with 2 to make sure the library is ready.
#include "platform/zel/zel_library.h"
#include "platform/zel/zel_net_curl.h"

ZEL_EXPORT int InitLibs(void** table) {
  if (!table)
    return -1;
  fill_zel_net_table(table);
  return 0;
}

ZEL_EXPORT int32_t CreateObject(const ZelGuid* iid, void** object) { return zel_create_no_object(iid, object); }
