// The plain Win32 error codes that the maker base routines report (never
// HRESULTs), with the values their callers compare against.
#pragma once

#include <cstdint>

namespace maker_error {

inline constexpr uint32_t kSuccess = 0;
inline constexpr uint32_t kFileNotFound = 2;
inline constexpr uint32_t kInvalidData = 13;
inline constexpr uint32_t kOutOfMemory = 14;
inline constexpr uint32_t kInvalidParameter = 87;
inline constexpr uint32_t kInsufficientBuffer = 122;
inline constexpr uint32_t kFunctionFailed = 1627;
inline constexpr uint32_t kResourceTypeNotFound = 1813;

}  // namespace maker_error
