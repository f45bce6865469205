// The engine's Result<T> and Status: the shape of platform/result with the
// engine's own error kinds. Errors carry a kind and a message naming the
// offset or value at fault. Every fallible step inside the engine returns
// one; each entry point turns them into the codes and events the host
// expects, once (see engine_state.h).
#pragma once

#include <string>
#include <utility>

#include "platform/result/result.h"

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

using Error = vq::platform::BasicError<ErrorKind>;

inline Error make_error(ErrorKind kind, std::string message) { return Error{kind, std::move(message)}; }

template <typename T>
using Result = vq::platform::Result<T, Error>;
using Status = Result<void>;

}  // namespace kr
