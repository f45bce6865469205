// The per-thread last error of the windowing layer, set by every call that
// fails, with the Windows numeric codes the callers compare against.
#pragma once

#include <cstdint>

#include "platform/result/win32_errors.h"

namespace vq::win {

using vq::platform::ERROR_ACCESS_DENIED;
using vq::platform::ERROR_CANNOT_FIND_WND_CLASS;
using vq::platform::ERROR_CLASS_ALREADY_EXISTS;
using vq::platform::ERROR_INVALID_INDEX;
using vq::platform::ERROR_INVALID_PARAMETER;
using vq::platform::ERROR_INVALID_THREAD_ID;
using vq::platform::ERROR_INVALID_WINDOW_HANDLE;
using vq::platform::ERROR_SUCCESS;

uint32_t get_last_error();
void set_last_error(uint32_t code);

}  // namespace vq::win
