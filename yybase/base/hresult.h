// Result codes of YY::Base and of everything built on it: 32-bit HRESULTs with
// the Windows values, so codes logged or sent to a peer read the same.
#pragma once

#include "platform/result/hresult.h"
#include "platform/result/win32_errors.h"

namespace YY::Base {

using vq::platform::E_FAIL;
using vq::platform::E_INVALIDARG;
using vq::platform::E_NOINTERFACE;
using vq::platform::E_NOTIMPL;
using vq::platform::E_OUTOFMEMORY;
using vq::platform::E_PENDING;
using vq::platform::E_POINTER;
using vq::platform::E_UNEXPECTED;
using vq::platform::FAILED;
using vq::platform::HRESULT;
using vq::platform::HRESULT_FROM_WIN32;
using vq::platform::S_FALSE;
using vq::platform::S_OK;
using vq::platform::SUCCEEDED;

using vq::platform::ERROR_ACCESS_DENIED;
using vq::platform::ERROR_ALREADY_INITIALIZED;
using vq::platform::ERROR_BAD_FORMAT;
using vq::platform::ERROR_BROKEN_PIPE;
using vq::platform::ERROR_CANCELLED;
using vq::platform::ERROR_DISK_FULL;
using vq::platform::ERROR_FILE_NOT_FOUND;
using vq::platform::ERROR_GEN_FAILURE;
using vq::platform::ERROR_HANDLE_EOF;
using vq::platform::ERROR_INVALID_HANDLE;
using vq::platform::ERROR_INVALID_PARAMETER;
using vq::platform::ERROR_IO_PENDING;
using vq::platform::ERROR_NO_DATA;
using vq::platform::ERROR_NOT_ENOUGH_MEMORY;
using vq::platform::ERROR_NOT_ENOUGH_QUOTA;
using vq::platform::ERROR_NOT_READY;
using vq::platform::ERROR_PIPE_BUSY;
using vq::platform::ERROR_PIPE_CONNECTED;
using vq::platform::ERROR_PIPE_NOT_CONNECTED;
using vq::platform::ERROR_RESOURCE_TYPE_NOT_FOUND;
using vq::platform::ERROR_TIMEOUT;

inline constexpr HRESULT kCanceled = HRESULT_FROM_WIN32(ERROR_CANCELLED);  // 0x800704C7
inline constexpr HRESULT kTimedOut = HRESULT_FROM_WIN32(ERROR_TIMEOUT);    // 0x800705B4
static_assert(kCanceled == static_cast<HRESULT>(0x800704C7));
static_assert(kTimedOut == static_cast<HRESULT>(0x800705B4));

}  // namespace YY::Base
