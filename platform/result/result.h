// Result<T>: a value or an error, shaped like std::expected (which g++ 12
// lacks in C++20); Status is Result<void>. An error carries a kind the caller
// can act on and a message naming the value, offset or call at fault.
//
// The error type is a parameter so that a layer with kinds of its own (the
// engine) keeps them while sharing the shape; functions of platform/ use the
// default, Error with ErrorKind. Both are [[nodiscard]]: a failure is never
// dropped without a look.
//
// Reading the side a result does not hold (value() or operator* on an error,
// error() on a success) is a caller's fault. Debug builds stop there, naming
// the read and the error held, so the fault shows at its call; release builds
// throw std::bad_variant_access or std::bad_optional_access instead.
#pragma once

#include <cstdio>
#include <cstdlib>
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

namespace result_detail {

[[noreturn]] inline void stop_on_misuse(const char* read, const char* held) {
  std::fprintf(stderr, "Result misuse: %s read on a result that holds %s\n", read, held);
  std::fflush(stderr);
  std::abort();
}

template <typename E>
[[noreturn]] void stop_on_value_of_error(const E& error) {
  if constexpr (requires { error.message; }) {
    const std::string held = "the error \"" + std::string(error.message) + "\"";
    stop_on_misuse("value()", held.c_str());
  } else {
    stop_on_misuse("value()", "an error");
  }
}

}  // namespace result_detail

template <typename T, typename E = Error>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}  // NOLINT: implicit by design
  Result(E error) : v_(std::move(error)) {}  // NOLINT

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() {
    check_holds_value();
    return std::get<0>(v_);
  }
  const T& value() const {
    check_holds_value();
    return std::get<0>(v_);
  }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const E& error() const {
#ifndef NDEBUG
    if (ok())
      result_detail::stop_on_misuse("error()", "a value");
#endif
    return std::get<1>(v_);
  }

 private:
  void check_holds_value() const {
#ifndef NDEBUG
    if (!ok())
      result_detail::stop_on_value_of_error(std::get<1>(v_));
#endif
  }

  std::variant<T, E> v_;
};

template <typename E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  Result(E error) : error_(std::move(error)) {}  // NOLINT: implicit by design

  bool ok() const { return !error_; }
  explicit operator bool() const { return ok(); }
  const E& error() const {
#ifndef NDEBUG
    if (ok())
      result_detail::stop_on_misuse("error()", "success");
#endif
    return error_.value();
  }

 private:
  std::optional<E> error_;
};

using Status = Result<void>;

}  // namespace vq::platform
