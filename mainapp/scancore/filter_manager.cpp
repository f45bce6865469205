#include "mainapp/scancore/filter_manager.h"

#include "mainapp/foundation/thread_pool.h"

FilterManager& FilterManager::GetInstance() {
  static FilterManager manager;
  return manager;
}

void FilterManager::SetTypeFilter(std::set<uint32_t> categories, bool on) {
  CheckRunsOn(ThreadSlot::UI, __func__);
  types_ = std::move(categories);
  type_on_ = on;
  Notify();
}

void FilterManager::SetTimeFilter(int64_t from, int64_t to, bool on) {
  CheckRunsOn(ThreadSlot::UI, __func__);
  time_from_ = from;
  time_to_ = to;
  time_on_ = on;
  Notify();
}

void FilterManager::SetSizeFilter(uint64_t minimum, uint64_t maximum, bool on) {
  CheckRunsOn(ThreadSlot::UI, __func__);
  size_min_ = minimum;
  size_max_ = maximum;
  size_on_ = on;
  Notify();
}

void FilterManager::SetAdvancedFilter(uint32_t options, bool on) {
  CheckRunsOn(ThreadSlot::UI, __func__);
  advanced_options_ = options;
  advanced_on_ = on;
  Notify();
}

void FilterManager::Notify() {
  for (FilterManagerObserver* observer : observers_)
    observer->FilterManagerNotify();
}
