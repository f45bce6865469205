// Result codes of YY::Base and of everything built on it: 32-bit HRESULTs with
// the Windows values, so codes logged or sent to a peer read the same.
#pragma once

#include <cstdint>

#include "platform/result/hresult.h"

namespace YY::Base {

using vq::platform::E_FAIL;
using vq::platform::E_INVALIDARG;
using vq::platform::E_NOTIMPL;
using vq::platform::E_OUTOFMEMORY;
using vq::platform::E_PENDING;
using vq::platform::E_POINTER;
using vq::platform::E_UNEXPECTED;
using vq::platform::FAILED;
using vq::platform::HRESULT;
using vq::platform::S_FALSE;
using vq::platform::S_OK;
using vq::platform::SUCCEEDED;

inline constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr uint32_t ERROR_INVALID_HANDLE = 6;
inline constexpr uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr uint32_t ERROR_BAD_FORMAT = 11;
inline constexpr uint32_t ERROR_NOT_READY = 21;
inline constexpr uint32_t ERROR_GEN_FAILURE = 31;
inline constexpr uint32_t ERROR_HANDLE_EOF = 38;
inline constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr uint32_t ERROR_BROKEN_PIPE = 109;
inline constexpr uint32_t ERROR_DISK_FULL = 112;
inline constexpr uint32_t ERROR_PIPE_BUSY = 231;
inline constexpr uint32_t ERROR_NO_DATA = 232;
inline constexpr uint32_t ERROR_PIPE_NOT_CONNECTED = 233;
inline constexpr uint32_t ERROR_PIPE_CONNECTED = 535;
inline constexpr uint32_t ERROR_IO_PENDING = 997;
inline constexpr uint32_t ERROR_CANCELLED = 1223;
inline constexpr uint32_t ERROR_TIMEOUT = 1460;
inline constexpr uint32_t ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
inline constexpr uint32_t ERROR_NOT_ENOUGH_QUOTA = 1816;

// A positive Win32 code c becomes 0x8007 in the high word and c in the low
// word; 0 and values that already look like HRESULTs stay as they are.
constexpr HRESULT HRESULT_FROM_WIN32(uint32_t code) {
  return static_cast<HRESULT>(code) <= 0 ? static_cast<HRESULT>(code)
                                         : static_cast<HRESULT>((code & 0xFFFF) | 0x80070000u);
}

inline constexpr HRESULT kCanceled = HRESULT_FROM_WIN32(ERROR_CANCELLED);  // 0x800704C7
inline constexpr HRESULT kTimedOut = HRESULT_FROM_WIN32(ERROR_TIMEOUT);    // 0x800705B4
static_assert(kCanceled == static_cast<HRESULT>(0x800704C7));
static_assert(kTimedOut == static_cast<HRESULT>(0x800705B4));

}  // namespace YY::Base
