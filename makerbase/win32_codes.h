// The plain Win32 error codes that the maker base routines report (never
// HRESULTs), with the values their callers compare against.
#pragma once

#include "platform/result/win32_errors.h"

namespace maker_error {

using vq::platform::ERROR_FILE_NOT_FOUND;
using vq::platform::ERROR_FUNCTION_FAILED;
using vq::platform::ERROR_INSUFFICIENT_BUFFER;
using vq::platform::ERROR_INVALID_DATA;
using vq::platform::ERROR_INVALID_PARAMETER;
using vq::platform::ERROR_OUTOFMEMORY;
using vq::platform::ERROR_RESOURCE_TYPE_NOT_FOUND;
using vq::platform::ERROR_SUCCESS;

}  // namespace maker_error
