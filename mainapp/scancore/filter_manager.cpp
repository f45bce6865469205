#include "mainapp/scancore/filter_manager.h"

FilterManager& FilterManager::GetInstance() {
  static FilterManager manager;
  return manager;
}

void FilterManager::SetTypeFilter(std::set<uint32_t> categories, bool on) {
  types_ = std::move(categories);
  type_on_ = on;
  Notify();
}

void FilterManager::SetTimeFilter(int64_t from, int64_t to, bool on) {
  time_from_ = from;
  time_to_ = to;
  time_on_ = on;
  Notify();
}

void FilterManager::SetSizeFilter(uint64_t minimum, uint64_t maximum, bool on) {
  size_min_ = minimum;
  size_max_ = maximum;
  size_on_ = on;
  Notify();
}

void FilterManager::SetAdvancedFilter(uint32_t options, bool on) {
  advanced_options_ = options;
  advanced_on_ = on;
  Notify();
}

void FilterManager::Notify() {
  for (FilterManagerObserver* observer : observers_)
    observer->FilterManagerNotify();
}
