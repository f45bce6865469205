#include "zuruva/core/weak.h"

namespace zuruva {

WeakRef WeakBase::GetWeakRef() {
  if (!alive_ || alive_.use_count() == 0)
    alive_ = std::shared_ptr<Weak>(static_cast<Weak*>(nullptr));
  return alive_;
}

}  // namespace zuruva
