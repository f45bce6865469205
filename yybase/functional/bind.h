// Calls bound to weakly held objects.
//
// Bind(&T::Method, weak, bound...) returns a copyable callable. Each call
// locks the weak reference: when the object is gone it throws
// OperationCanceledException "Call Failed: WeakPtr is expired." and never
// calls the member (a task built from it therefore ends as canceled);
// otherwise it calls the member with the bound arguments followed by the
// call's own, holding the object alive for the duration of the call.
#pragma once

#include <utility>

#include "yybase/base/exception.h"
#include "yybase/memory/ref_ptr.h"

namespace YY::Base::Functional {

template <class T, class Method, class... Bound>
auto Bind(Method method, Memory::WeakPtr<T> weak, Bound&&... bound) {
  return [method, weak = std::move(weak), ... bound = std::forward<Bound>(bound)](auto&&... args) {
    Memory::RefPtr<T> self = weak.Lock();
    if (!self)
      throw OperationCanceledException(u"Call Failed: WeakPtr is expired.");
    return ((*self).*method)(bound..., std::forward<decltype(args)>(args)...);
  };
}

}  // namespace YY::Base::Functional
