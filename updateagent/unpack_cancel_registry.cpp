#include "updateagent/unpack_cancel_registry.h"

#include <map>
#include <mutex>

namespace {

struct Registry {
  std::mutex mu;
  int counter = 0;
  std::map<int, UnpackCancelFlag> flags;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // unpack threads may outlive static destruction
  return *registry;
}

}  // namespace

int NewCancelId() {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mu);
  const int id = registry.counter++;
  registry.flags[id] = std::make_shared<std::atomic<bool>>(false);
  return id;
}

UnpackCancelFlag FindCancelFlag(int id) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mu);
  auto it = registry.flags.find(id);
  return it == registry.flags.end() ? nullptr : it->second;
}

bool IsUnpackCancelled(int id) {
  const UnpackCancelFlag flag = FindCancelFlag(id);
  return flag && flag->load();
}

void ReleaseCancelId(int id) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mu);
  registry.flags.erase(id);
}

bool CancelUnpack(int id) {
  const UnpackCancelFlag flag = FindCancelFlag(id);
  if (!flag)
    return false;
  flag->exchange(true);
  return true;
}
