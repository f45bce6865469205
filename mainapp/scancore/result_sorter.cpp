#include <algorithm>

#include "mainapp/scancore/ui_item_info.h"

const ResultSorter& ResultSorter::GetInstance() {
  static const ResultSorter sorter;
  return sorter;
}

bool ResultSorter::Sort(UIItemList& rows, int state) const {
  using Row = std::shared_ptr<UIItemInfo>;
  switch (state) {
    case kSortNewestFirst:
      std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a->time > b->time; });
      break;
    case kSortOldestFirst:
      std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a->time < b->time; });
      break;
    case kSortLargestFirst:
      std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a->size > b->size; });
      break;
    case kSortSmallestFirst:
      std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a->size < b->size; });
      break;
    default: break;
  }
  return true;
}
