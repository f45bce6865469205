#include "mainapp/scancore/filter_manager.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class JournalObserver final : public FilterManagerObserver {
 public:
  explicit JournalObserver(std::vector<char>* journal, char name) : journal_(journal), name_(name) {}
  void FilterManagerNotify() override { journal_->push_back(name_); }

 private:
  std::vector<char>* journal_;
  char name_;
};

TEST(FilterManager, AFreshManagerFiltersNothing) {
  FilterManager filters;
  EXPECT_FALSE(filters.IsAnyFilterOn());
  EXPECT_TRUE(filters.GetTypeSet().empty());
  EXPECT_TRUE(filters.IsMatch(42));
}

TEST(FilterManager, EverySetterStoresAndTellsEveryObserverInOrder) {
  struct Case {
    const char* name;
    std::function<void(FilterManager&)> set;
    std::function<bool(const FilterManager&)> stored;
    bool any_on;
  };
  const Case cases[] = {
      {"type",
       [](FilterManager& f) {
         f.SetTypeFilter({1, 5}, true);
       },
       [](const FilterManager& f) {
         return f.IsTypeFilterOn() && f.GetTypeSet() == std::set<uint32_t>{1, 5};
       },
       true},
      {"time", [](FilterManager& f) { f.SetTimeFilter(-5, 1700000000, true); },
       [](const FilterManager& f) {
         return f.IsTimeFilterOn() && f.GetTimeFrom() == -5 && f.GetTimeTo() == 1700000000;
       },
       true},
      {"size", [](FilterManager& f) { f.SetSizeFilter(1024, 1ull << 40, true); },
       [](const FilterManager& f) {
         return f.IsSizeFilterOn() && f.GetSizeMin() == 1024 && f.GetSizeMax() == 1ull << 40;
       },
       true},
      {"advanced options kept while off",
       [](FilterManager& f) { f.SetAdvancedFilter(kFilterHideEmptyFiles | kFilterHideSystemFiles, false); },
       [](const FilterManager& f) { return !f.IsAdvancedFilterOn() && f.GetAdvancedOptions() == 3u; }, false},
      {"advanced", [](FilterManager& f) { f.SetAdvancedFilter(kFilterHideSystemFiles, true); },
       [](const FilterManager& f) { return f.IsAdvancedFilterOn() && f.GetAdvancedOptions() == 2u; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilterManager filters;
    std::vector<char> journal;
    JournalObserver first(&journal, 'a'), second(&journal, 'b');
    filters.AddObserver(&first);
    filters.AddObserver(&second);
    c.set(filters);
    c.set(filters);  // the same values again: told again
    EXPECT_TRUE(c.stored(filters));
    EXPECT_EQ(filters.IsAnyFilterOn(), c.any_on);
    EXPECT_EQ(journal, (std::vector<char>{'a', 'b', 'a', 'b'}));
  }
}

TEST(FilterManager, TheIndexClearsHarmlesslyAndFiltersStay) {
  FilterManager filters;
  filters.SetSizeFilter(1, 2, true);
  filters.ClearTypeIndex();
  filters.ClearTypeIndex();
  EXPECT_TRUE(filters.IsSizeFilterOn());
}

}  // namespace
