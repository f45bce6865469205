// One row of a result list, made by the result queries on the DATA thread
// and then shared with the views (which own it through shared pointers).
// Sort states of ResultSorter: 0 (and anything but 1-4) keeps the order, 1
// newest first, 2 oldest first, 3 largest first, 4 smallest first.
//
// A row made from the model holds what opening a list needs (key, size,
// time, kind) and a pointer to its model record, whose name and time text it
// reads when asked: a list of 100 000 files would otherwise copy as many
// names and times that only the few rows shown are ever read for. Rows made
// by hand (extension rows, saved lists, tests) carry their texts.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "mainapp/scancore/host_record.h"
#include "mainapp/scancore/scan_item_key.h"

inline constexpr int kItemKindFile = 0;
inline constexpr int kItemKindExtension = 1;  // a by-type extension row
inline constexpr int kItemKindFolder = 2;

// A row's time text: the engine's field is 19 characters at most; longer
// text is cut there.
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

// Between the model's records and the rows that read them on other threads.
// The model takes the write side while it replaces a record a row may point
// to, and retires every row before it frees its records or closes the
// volumes their names live in; a retired row reads no texts.
class RowRecordGuard {
 public:
  static RowRecordGuard& Get();
  // Held while a record rows may read is replaced (and the old one freed).
  std::unique_lock<std::shared_mutex> Write() { return std::unique_lock(mutex_); }
  // Once it returns, no row reads its record any more: what readers were
  // under way has ended, and later ones see a new generation.
  void RetireRowsNow() {
    const auto lock = Write();
    generation_.fetch_add(1, std::memory_order_relaxed);
  }
  uint32_t Generation() const { return generation_.load(std::memory_order_relaxed); }
  std::shared_lock<std::shared_mutex> Read() { return std::shared_lock(mutex_); }

 private:
  std::shared_mutex mutex_;
  std::atomic<uint32_t> generation_{1};
};

// Laid out to 64 bytes: lists hold rows by the hundred thousand.
struct UIItemInfo {
  uint8_t kind = kItemKindFile;
  bool path_known = false;
  bool second_flag = false;  // kept for the views

 private:
  uint32_t generation_ = 0;  // RowRecordGuard's when record_ was set

 public:
  ScanItemComKey key;
  uint64_t size = 0;
  int64_t time = 0;

  UIItemInfo() = default;
  UIItemInfo(const UIItemInfo& other);
  UIItemInfo& operator=(const UIItemInfo& other);
  UIItemInfo(UIItemInfo&&) noexcept = default;
  UIItemInfo& operator=(UIItemInfo&&) noexcept = default;
  ~UIItemInfo() = default;

  // Any thread. What the row was given, else what its record holds now;
  // nothing ("", the empty time, key {}) once the model let the record go.
  std::u16string Name() const;
  RowTimeText TimeText() const;
  // A file's folder: its record's parent in the file's volume and group.
  ScanItemComKey ParentKey() const;
  uint32_t Attributes() const;

  void SetName(std::u16string name);
  void SetTimeText(std::u16string_view text);
  void SetParentKey(const ScanItemComKey& parent);
  void SetAttributes(uint32_t attributes);
  // DATA thread: the texts come from `record` (a member of the model, which
  // stays where it is while the model lives) from now on, those set before
  // forgotten.
  void ReadFrom(const HostRecord* record);

 private:
  // Texts given to the row; one left unset is read from the record.
  struct OwnTexts {
    std::optional<std::u16string> name;
    std::optional<RowTimeText> time_text;
    std::optional<ScanItemComKey> parent_key;
    std::optional<uint32_t> attributes;
  };
  OwnTexts& Own();

  std::unique_ptr<OwnTexts> own_;
  const HostRecord* record_ = nullptr;
};
static_assert(sizeof(UIItemInfo) == 64);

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
