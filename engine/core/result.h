// Result<T>: a value or an error, shaped like std::expected (which g++ 12
// lacks in C++20); Status is Result<void>. Errors carry a kind and a message
// naming the offset or value at fault. Every fallible step inside the engine
// returns one; each entry point turns them into the codes and events the
// host expects, once (see engine_state.h).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace kr {

enum class ErrorKind {
  io,               // a read failed or came back short
  corrupt,          // on-disk values that do not hold together
  unsupported,      // something this engine does not read
  cancelled,        // the host stopped the work
  no_memory,        // an allocation failed
  bad_path,         // a scan path without a component
  path_not_found,   // a scan path names no folder of the volume
  fat_unusable,     // the file allocation table could not be read
  bitmap_unusable,  // exFAT: no usable allocation bitmap
};

struct Error {
  ErrorKind kind;
  std::string message;
};

inline Error make_error(ErrorKind kind, std::string message) { return Error{kind, std::move(message)}; }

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
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)) {}  // NOLINT: implicit by design

  bool ok() const { return !error_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return *error_; }

 private:
  std::optional<Error> error_;
};

using Status = Result<void>;

}  // namespace kr
