// Entry-point helpers shared by the three libraries' sources.
#pragma once

#include "platform/zel/zel_abi.h"

#define ZEL_EXPORT extern "C" __attribute__((visibility("default")))

// CreateObject of a library that offers no objects.
inline int32_t zel_create_no_object(const ZelGuid* iid, void** object) {
  if (!iid || !object)
    return kZelInvalidPointer;
  *object = nullptr;
  return kZelNoInterface;
}
