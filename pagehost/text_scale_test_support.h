// Tests only: a text scale source the test controls, installed as the
// factory of the watchers made while it lives.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "pagehost/text_scale_manager.h"

namespace pagehost::testing {

class FakeTextScale {
 public:
  // `available` false: a desktop without the setting.
  explicit FakeTextScale(double initial, bool available = true) {
    Webarbor::Utility::SetTextScaleSourceFactoryForTesting(
        [this, initial, available](std::function<void(double)> on_change) {
          std::lock_guard lock(mutex_);
          ++opened_;
          if (!available)
            return std::unique_ptr<Source>();
          on_change_ = std::move(on_change);
          return std::make_unique<Source>(initial);
        });
  }
  ~FakeTextScale() { Webarbor::Utility::SetTextScaleSourceFactoryForTesting({}); }

  // The desktop's factor changes (from any thread).
  void Change(double factor) {
    std::function<void(double)> on_change;
    {
      std::lock_guard lock(mutex_);
      on_change = on_change_;
    }
    if (on_change)
      on_change(factor);
  }
  // Whether a watcher was opened on it.
  bool Opened() const {
    std::lock_guard lock(mutex_);
    return opened_ > 0;
  }

 private:
  class Source final : public Webarbor::Utility::TextScaleSource {
   public:
    explicit Source(double value) : value_(value) {}
    double Value() const override { return value_; }

   private:
    double value_;
  };

  mutable std::mutex mutex_;
  std::function<void(double)> on_change_;
  int opened_ = 0;
};

}  // namespace pagehost::testing
