// One row of a result list, made by the result queries on the DATA thread
// and then shared with the views (which own it through shared pointers).
// Sort states of ResultSorter: 0 (and anything but 1-4) keeps the order, 1
// newest first, 2 oldest first, 3 largest first, 4 smallest first.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mainapp/scancore/scan_item_key.h"

inline constexpr int kItemKindFile = 0;
inline constexpr int kItemKindExtension = 1;  // a by-type extension row
inline constexpr int kItemKindFolder = 2;

struct UIItemInfo {
  std::u16string name;
  std::u16string time_text;
  int kind = kItemKindFile;
  ScanItemComKey key;
  ScanItemComKey parent_key;
  uint32_t attributes = 0;
  uint64_t size = 0;
  int64_t time = 0;
  bool path_known = false;
  bool second_flag = false;  // kept for the views
};

using UIItemList = std::vector<std::shared_ptr<UIItemInfo>>;

enum SortState : int {
  kSortNone = 0,
  kSortNewestFirst = 1,
  kSortOldestFirst = 2,
  kSortLargestFirst = 3,
  kSortSmallestFirst = 4,
};

// Stateless. The sort is not stable: rows with equal keys come out in any
// order.
class ResultSorter {
 public:
  static const ResultSorter& GetInstance();
  bool Sort(UIItemList& rows, int state) const;
};
