// libZelUtil: loadable with the common entry points; it provides no functions
// and no objects the product uses.
#include "platform/zel/zel_library.h"

ZEL_EXPORT int InitLibs(void** table) { return table ? 0 : -1; }

ZEL_EXPORT int32_t CreateObject(const ZelGuid* iid, void** object) { return zel_create_no_object(iid, object); }
