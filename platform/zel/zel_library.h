// Entry-point helpers shared by the three libraries' sources.
#pragma once

#include <atomic>

#include "platform/zel/zel_abi.h"

#define ZEL_EXPORT extern "C" __attribute__((visibility("default")))

// CreateObject of a library that offers no objects.
inline int32_t zel_create_no_object(const ZelGuid* iid, void** object) {
  if (!iid || !object)
    return kZelInvalidPointer;
  *object = nullptr;
  return kZelNoInterface;
}

// The reference count of the libraries' objects: created with one
// reference, deleted by the Release that takes the last.
template <typename Interface>
class ZelObject : public Interface {
 public:
  uint32_t AddRef() override { return ++references_; }
  uint32_t Release() override {
    uint32_t left = --references_;
    if (left == 0)
      delete this;
    return left;
  }

 protected:
  virtual ~ZelObject() = default;

 private:
  std::atomic<uint32_t> references_{1};
};
