// Result<T>: a value or an error, shaped like std::expected (which g++ 12
// lacks in C++20). Errors carry a kind and a message naming the offset or
// value at fault. Used inside the engine; the exported boundary turns them
// into the codes the host expects.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace kr {

enum class ErrorKind { io, corrupt, unsupported, cancelled, no_memory };

struct Error {
  ErrorKind kind;
  std::string message;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}      // NOLINT: implicit by design
  Result(Error error) : v_(std::move(error)) {}  // NOLINT

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  T& operator*() { return value(); }
  T* operator->() { return &value(); }
  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

inline Error make_error(ErrorKind kind, std::string message) { return Error{kind, std::move(message)}; }

}  // namespace kr
