// Result<T>: a value or an error, shaped like std::expected (which g++ 12
// lacks in C++20); Status is Result<void>. An error carries a kind the caller
// can act on and a message naming the value, offset or call at fault.
//
// The error type is a parameter so that a layer with kinds of its own (the
// engine) keeps them while sharing the shape; functions of platform/ use the
// default, Error with ErrorKind. Both are [[nodiscard]]: a failure is never
// dropped without a look.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace vq::platform {

// The failures callers of the OS layer tell apart.
enum class ErrorKind {
  io,         // the system call failed or came back short
  not_found,  // no such file, process or device
  invalid,    // an argument or stored value that cannot be used
};

template <typename Kind>
struct BasicError {
  Kind kind;
  std::string message;
  int os_error = 0;  // the system's error number behind it, when there is one
};

using Error = BasicError<ErrorKind>;

template <typename Kind>
BasicError<Kind> make_error(Kind kind, std::string message) {
  return BasicError<Kind>{kind, std::move(message)};
}

template <typename T, typename E = Error>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}  // NOLINT: implicit by design
  Result(E error) : v_(std::move(error)) {}  // NOLINT

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const E& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, E> v_;
};

template <typename E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  Result(E error) : error_(std::move(error)) {}  // NOLINT: implicit by design

  bool ok() const { return !error_; }
  explicit operator bool() const { return ok(); }
  const E& error() const { return *error_; }

 private:
  std::optional<E> error_;
};

using Status = Result<void>;

}  // namespace vq::platform
