// Liveness tokens: framework objects hand out weak references to a liveness
// block, and work bound to an object (timers, callbacks) runs only while that
// block is alive.
//
// A liveness block is the control block of a std::shared_ptr<Weak> that owns
// no object; it is alive while its use count is not 0. Only the object holds
// the owning pointer; everyone else holds weak references and only reads the
// use count, on the one UI thread. Counts change atomically, so weak
// references may be copied anywhere.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace zuruva {

struct Weak {};
using WeakRef = std::weak_ptr<Weak>;

// Base of every object whose liveness others watch. The block is made on
// the first GetWeakRef; Reset and the destructor end it.
class WeakBase {
 public:
  WeakBase() = default;
  WeakBase(const WeakBase&) {}  // a copy is a new object with no block yet
  // Assignment keeps this object's own block: nothing is copied, so
  // assigning an object to itself is harmless too.
  WeakBase& operator=(const WeakBase&) { return *this; }  // NOLINT(bugprone-unhandled-self-assignment)
  virtual ~WeakBase() = default;

  // A weak reference to this object's block, making a fresh block first when
  // there is none or it has ended.
  WeakRef GetWeakRef();
  // Ends the block now: every weak reference taken so far expires.
  void Reset() { alive_.reset(); }

 private:
  std::shared_ptr<Weak> alive_;
};

// A standalone token renewed apart from its owner's own block (for example
// the liveness of one animation).
class WeakFinal final : public WeakBase {};

template <typename Signature>
class WeakCallback;

// A call bound to an object that runs only while the object's block lives;
// once it is gone the call does nothing and returns a zero value.
template <typename R, typename... Args>
class WeakCallback<R(Args...)> {
 public:
  WeakCallback() = default;
  WeakCallback(WeakRef owner, std::function<R(Args...)> call) : owner_(std::move(owner)), call_(std::move(call)) {}

  R operator()(Args... args) const {
    if (owner_.use_count() == 0 || !call_) {
      if constexpr (std::is_void_v<R>)
        return;
      else
        return R{};
    }
    return call_(std::forward<Args>(args)...);
  }
  bool Expired() const { return owner_.use_count() == 0; }

 private:
  WeakRef owner_;
  std::function<R(Args...)> call_;
};

// Binds `member` of `object` with the values fixed now; the callback's own
// arguments follow them. The object's block is made here when it has none.
// A member returning bool bound as an int callback gives 1 or 0.
template <typename Signature, typename Object, typename Member, typename... Fixed>
WeakCallback<Signature> MakeWeakCallback(Member member, Object* object, Fixed... fixed) {
  static_assert(std::is_base_of_v<WeakBase, Object>, "bound objects derive from WeakBase");
  WeakRef owner = object->GetWeakRef();
  return WeakCallback<Signature>(std::move(owner), [member, object, fixed...](auto&&... args) {
    using Result = typename std::function<Signature>::result_type;
    if constexpr (std::is_void_v<Result>)
      std::invoke(member, object, fixed..., std::forward<decltype(args)>(args)...);
    else
      return static_cast<Result>(std::invoke(member, object, fixed..., std::forward<decltype(args)>(args)...));
  });
}

}  // namespace zuruva
