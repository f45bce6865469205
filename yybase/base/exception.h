// The exceptions of YY::Base. They are thrown by value, caught by reference,
// and appear only where a caller blocks on a result (WaitTask, GetResults) or
// misuses a string buffer; nothing lets them cross a module boundary.
#pragma once

#include <exception>
#include <string>

#include "yybase/base/hresult.h"

namespace YY::Base {

// A wide message and an HRESULT; what() gives the message in UTF-8.
class Exception : public std::exception {
 public:
  Exception(HRESULT code, std::u16string message);
  const char* what() const noexcept override { return narrow_.c_str(); }
  HRESULT GetErrorCode() const noexcept { return code_; }
  const std::u16string& GetErrorMessage() const noexcept { return message_; }

 private:
  HRESULT code_;
  std::u16string message_;
  std::string narrow_;
};

// Always carries 0x800704C7.
class OperationCanceledException : public Exception {
 public:
  explicit OperationCanceledException(std::u16string message = u"") : Exception(kCanceled, std::move(message)) {}
};

}  // namespace YY::Base
