// HRESULT: the 32-bit result codes the windowing layer's callers, the UI
// framework's automation, the task runners and the preview plug-in's
// interface speak, with the Windows values so that a code logged or passed
// to a peer reads the same everywhere. Negative is a failure. The one
// definition; each user brings the names it needs into its own namespace.
#pragma once

#include <cstdint>

namespace vq::platform {

using HRESULT = int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_PENDING = static_cast<HRESULT>(0x8000000Au);
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// A positive Win32 code c (win32_errors.h) becomes 0x8007 in the high word
// and c in the low word; 0 and values that already look like HRESULTs stay
// as they are.
constexpr HRESULT HRESULT_FROM_WIN32(uint32_t code) {
  return static_cast<HRESULT>(code) <= 0 ? static_cast<HRESULT>(code)
                                         : static_cast<HRESULT>((code & 0xFFFF) | 0x80070000u);
}

}  // namespace vq::platform
