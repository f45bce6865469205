// A process-wide text computed on first use and kept; a computation that
// comes out empty is tried again on the next call. Any thread.
#pragma once

#include <mutex>
#include <string>

class CachedText {
 public:
  template <typename Compute>
  std::u16string Get(Compute compute) {
    {
      std::lock_guard lock(lock_);
      if (!text_.empty())
        return text_;
    }
    std::u16string fresh = compute();
    std::lock_guard lock(lock_);
    if (text_.empty())
      text_ = fresh;
    return text_;
  }

 private:
  std::mutex lock_;
  std::u16string text_;
};
