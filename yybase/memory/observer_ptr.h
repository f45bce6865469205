// Observer references to objects that are not RefValues (the account
// service's page windows): such a class derives from ObserverPtrFactory, and
// an ObserverPtr taken from it reads as null once the object is destroyed.
//
// The object and its observers meet in a small shared RefValue that the
// object clears in its destructor (the factory base's destructor, which runs
// after the derived class's destructor body). Observers may be copied and kept on any
// thread, but Get() is only meaningful on the object's own thread: nothing
// stops the object from being destroyed right after Get() returns elsewhere.
#pragma once

#include <atomic>

#include "yybase/memory/ref_ptr.h"

namespace YY::Base::Memory {

namespace internal {
class ObserverTarget : public RefValue {
 public:
  explicit ObserverTarget(void* object) : object_(object) {}
  void* Get() const { return object_.load(); }
  void Clear() { object_.store(nullptr); }

 private:
  std::atomic<void*> object_;
};
}  // namespace internal

template <class T>
class ObserverPtr {
 public:
  ObserverPtr() = default;
  explicit ObserverPtr(RefPtr<internal::ObserverTarget> target) : target_(std::move(target)) {}
  T* Get() const { return target_ ? static_cast<T*>(target_->Get()) : nullptr; }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }

 private:
  RefPtr<internal::ObserverTarget> target_;
};

template <class T>
class ObserverPtrFactory {
 public:
  ObserverPtrFactory() = default;
  ObserverPtrFactory(const ObserverPtrFactory&) = delete;
  ObserverPtrFactory& operator=(const ObserverPtrFactory&) = delete;
  ~ObserverPtrFactory() {
    if (target_)
      target_->Clear();
  }

  ObserverPtr<T> GetObserverPtr() {
    if (!target_)
      target_ = MakeRefPtr<internal::ObserverTarget>(static_cast<T*>(this));
    return ObserverPtr<T>(target_);
  }

 private:
  RefPtr<internal::ObserverTarget> target_;
};

}  // namespace YY::Base::Memory
