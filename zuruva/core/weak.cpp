#include "zuruva/core/weak.h"

namespace zuruva {

WeakRef WeakBase::GetWeakRef() {
  // The block owns a null pointer, so only its count tells whether it exists.
  if (alive_.use_count() == 0)
    alive_ = std::shared_ptr<Weak>(static_cast<Weak*>(nullptr));
  return alive_;
}

}  // namespace zuruva
