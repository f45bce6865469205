// One row of a result list, made by the result queries on the DATA thread
// and then shared with the views (which own it through shared pointers).
// Sort states of ResultSorter: 0 (and anything but 1-4) keeps the order, 1
// newest first, 2 oldest first, 3 largest first, 4 smallest first.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mainapp/scancore/scan_item_key.h"

inline constexpr int kItemKindFile = 0;
inline constexpr int kItemKindExtension = 1;  // a by-type extension row
inline constexpr int kItemKindFolder = 2;

// A row's time text, held inside the row: the engine's field is 19
// characters at most, and a list of 100 000 rows would otherwise make as
// many allocations for it. Longer text is cut there.
class RowTimeText {
 public:
  static constexpr size_t kMaxLength = 19;

  RowTimeText() = default;
  RowTimeText(std::u16string_view text) { *this = text; }  // NOLINT(google-explicit-constructor)
  RowTimeText& operator=(std::u16string_view text) {
    length_ = static_cast<uint8_t>(text.size() < kMaxLength ? text.size() : kMaxLength);
    text.copy(text_, length_);
    text_[length_] = u'\0';
    return *this;
  }
  bool empty() const { return length_ == 0; }
  const char16_t* c_str() const { return text_; }
  std::u16string_view view() const { return {text_, length_}; }
  friend bool operator==(const RowTimeText& a, std::u16string_view b) { return a.view() == b; }

 private:
  char16_t text_[kMaxLength + 1] = {};
  uint8_t length_ = 0;
};

struct UIItemInfo {
  std::u16string name;
  RowTimeText time_text;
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
