// Strong and weak references to RefValue objects.
//
// RefPtr<T>: a strong reference; copying adds to the strong count, dropping
// subtracts (the object is destroyed at zero). MakeRefPtr<T>(args...) makes a
// new object and adopts its initial strong count.
// WeakPtr<T>: holds the pointer and one weak count, so the memory (never the
// object) outlives it; Lock() gives a RefPtr while the object is alive and an
// empty one afterwards. A single RefPtr or WeakPtr object is not synchronised;
// different ones to the same object may be used on different threads.
#pragma once

#include <cassert>
#include <type_traits>
#include <utility>

#include "yybase/memory/ref_value.h"

namespace YY::Base::Memory {

template <class T>
class RefPtr {
 public:
  RefPtr() = default;
  RefPtr(std::nullptr_t) {}
  // Takes a new strong reference on `p`.
  explicit RefPtr(T* p) : p_(p) {
    if (p_)
      p_->AddRef();
  }
  RefPtr(const RefPtr& other) : RefPtr(other.p_) {}
  RefPtr(RefPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  RefPtr(const RefPtr<U>& other) : RefPtr(other.Get()) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  RefPtr(RefPtr<U>&& other) noexcept : p_(other.Detach()) {}
  ~RefPtr() { Reset(); }

  RefPtr& operator=(RefPtr other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }

  // Wraps a pointer whose strong reference the caller hands over.
  static RefPtr Adopt(T* p) {
    RefPtr r;
    r.p_ = p;
    return r;
  }
  // Hands the strong reference to the caller.
  T* Detach() { return std::exchange(p_, nullptr); }
  void Reset() {
    if (T* p = std::exchange(p_, nullptr))
      p->Release();
  }

  T* Get() const { return p_; }
  // The analyzer does not model coroutine frames: a promise's pointer it
  // reaches through one reads as never initialised.
  T* operator->() const { return p_; }  // NOLINT(clang-analyzer-core.uninitialized.UndefReturn)
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  template <class U>
  bool operator==(const RefPtr<U>& other) const {
    return p_ == other.Get();
  }
  bool operator==(std::nullptr_t) const { return p_ == nullptr; }

 private:
  T* p_ = nullptr;
};

template <class T, class... Args>
RefPtr<T> MakeRefPtr(Args&&... args) {
  T* p = new T(std::forward<Args>(args)...);
  assert(static_cast<void*>(static_cast<RefValue*>(p)) == static_cast<void*>(p) && "RefValue must be the first base");
  return RefPtr<T>::Adopt(p);
}

template <class T>
class WeakPtr {
 public:
  WeakPtr() = default;
  WeakPtr(std::nullptr_t) {}
  explicit WeakPtr(T* p) : p_(p) {
    if (p_)
      RefValue::AddWeakRef(p_);
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  WeakPtr(const RefPtr<U>& strong) : WeakPtr(static_cast<T*>(strong.Get())) {}
  WeakPtr(const WeakPtr& other) : WeakPtr(other.p_) {}
  WeakPtr(WeakPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  WeakPtr(const WeakPtr<U>& other) : WeakPtr(static_cast<T*>(other.GetUnsafe())) {}
  ~WeakPtr() { Reset(); }

  WeakPtr& operator=(WeakPtr other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }

  void Reset() {
    if (T* p = std::exchange(p_, nullptr))
      RefValue::ReleaseWeak(p);
  }

  // A strong reference while the object lives; empty once it is destroyed.
  RefPtr<T> Lock() const {
    if (p_ && RefValue::TryAddRef(p_))
      return RefPtr<T>::Adopt(p_);
    return {};
  }

  // The raw pointer, whether or not the object still lives: only for
  // comparing identities.
  T* GetUnsafe() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

}  // namespace YY::Base::Memory
