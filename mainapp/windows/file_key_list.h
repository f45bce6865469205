// The files filed at one node of a left-bar tree, in filing order, kept
// compact. Files arrive in runs that share their tree and group words (all
// of a folder's files do; an extension's change group now and then), so the
// list holds each file's context and one entry per run of the two other
// words: 100 000 files take some 0.8 MB instead of 2.4 MB of whole keys,
// which both trees would otherwise write for every file a scan finds.
//
// Iteration yields keys by value, in filing order; appending invalidates
// iterators. Not thread-safe (the trees are the UI thread's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/forward_iterator.h"
#include "mainapp/scancore/scan_item_key.h"

class FileKeyList {
 public:
  class const_iterator : public ForwardIterator<const_iterator, ScanItemComKey> {
   public:
    using ForwardIterator::operator++;
    const_iterator() = default;
    ScanItemComKey operator*() const {
      const Run& run = list_->runs_[run_];
      return {run.volume, run.group, list_->contexts_[at_]};
    }
    const_iterator& operator++() {
      ++at_;
      if (run_ + 1 < list_->runs_.size() && list_->runs_[run_ + 1].first == at_)
        ++run_;
      return *this;
    }
    bool operator==(const const_iterator& other) const { return at_ == other.at_; }

   private:
    friend class FileKeyList;
    const_iterator(const FileKeyList* list, size_t at) : list_(list), at_(at) {}
    const FileKeyList* list_ = nullptr;
    size_t at_ = 0;
    size_t run_ = 0;
  };

  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, contexts_.size()}; }
  size_t size() const { return contexts_.size(); }
  bool empty() const { return contexts_.empty(); }
  size_t capacity() const { return contexts_.capacity(); }
  void reserve(size_t count) { contexts_.reserve(count); }
  ScanItemComKey back() const {
    const Run& run = runs_.back();
    return {run.volume, run.group, contexts_.back()};
  }

  void push_back(const ScanItemComKey& key) {
    if (runs_.empty() || runs_.back().volume != key.volume || runs_.back().group != key.group)
      runs_.push_back({key.volume, key.group, static_cast<uint32_t>(contexts_.size())});
    contexts_.push_back(key.context);
  }

 private:
  // The files from `first` on, up to the next run, share these words (a
  // node's file counts are 32-bit too).
  struct Run {
    uintptr_t volume = 0;
    uint32_t group = 0;
    uint32_t first = 0;
  };

  std::vector<uintptr_t> contexts_;
  std::vector<Run> runs_;
};
