// The four filters of the result page (file type, modification time, size
// and the advanced options), stored and announced. The filter pop-ups write
// them when the user confirms; every setter tells every observer, front to
// end, even when nothing changed, and the views then list their rows again.
// No filter hides anything: IsMatch passes every item, and the views and
// trees show what it passes (the filter button that would show the pop-ups
// stays hidden).
//
// UI thread only; no lock. Observers are not owned and never removed.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>

#include "mainapp/scancore/state_observers.h"

// Bits of the advanced options.
inline constexpr uint32_t kFilterHideEmptyFiles = 1;
inline constexpr uint32_t kFilterHideSystemFiles = 2;

class FilterManager {
 public:
  static FilterManager& GetInstance();
  FilterManager() = default;
  FilterManager(const FilterManager&) = delete;
  FilterManager& operator=(const FilterManager&) = delete;

  void AddObserver(FilterManagerObserver* observer) { observers_.push_back(observer); }

  void SetTypeFilter(std::set<uint32_t> categories, bool on);
  void SetTimeFilter(int64_t from, int64_t to, bool on);
  void SetSizeFilter(uint64_t minimum, uint64_t maximum, bool on);
  void SetAdvancedFilter(uint32_t options, bool on);

  bool IsAnyFilterOn() const { return type_on_ || time_on_ || size_on_ || advanced_on_; }
  // Every item passes: the filters hide nothing.
  template <typename Item>
  bool IsMatch(const Item&) const {
    return true;
  }
  // Empties the item index (which nothing fills).
  void ClearTypeIndex() { item_index_.clear(); }

  bool IsTypeFilterOn() const { return type_on_; }
  const std::set<uint32_t>& GetTypeSet() const { return types_; }
  bool IsTimeFilterOn() const { return time_on_; }
  int64_t GetTimeFrom() const { return time_from_; }
  int64_t GetTimeTo() const { return time_to_; }
  bool IsSizeFilterOn() const { return size_on_; }
  uint64_t GetSizeMin() const { return size_min_; }
  uint64_t GetSizeMax() const { return size_max_; }
  bool IsAdvancedFilterOn() const { return advanced_on_; }
  uint32_t GetAdvancedOptions() const { return advanced_options_; }

 private:
  void Notify();

  bool type_on_ = false;
  std::set<uint32_t> types_;
  bool time_on_ = false;
  int64_t time_from_ = 0;
  int64_t time_to_ = 0;
  bool size_on_ = false;
  uint64_t size_min_ = 0;
  uint64_t size_max_ = 0;
  bool advanced_on_ = false;
  uint32_t advanced_options_ = 0;
  std::map<uintptr_t, std::shared_ptr<void>> item_index_;
  std::list<FilterManagerObserver*> observers_;
};
