// The small value types and arithmetic every part of zuruva shares: the
// windowing layer's geometry and handles, colours, and MulDiv rounding.
#pragma once

#include <cstdint>

#include "platform/window/win_types.h"

namespace zuruva {

using vq::win::Hwnd;
using vq::win::Point;
using vq::win::Rect;
using vq::win::Size;

// 32-bit colour, alpha in the top byte, not premultiplied.
using ARGB = uint32_t;

inline constexpr uint8_t AlphaOf(ARGB c) { return static_cast<uint8_t>(c >> 24); }
inline constexpr uint8_t RedOf(ARGB c) { return static_cast<uint8_t>(c >> 16); }
inline constexpr uint8_t GreenOf(ARGB c) { return static_cast<uint8_t>(c >> 8); }
inline constexpr uint8_t BlueOf(ARGB c) { return static_cast<uint8_t>(c); }

// a * b / c in 64 bits, rounded to nearest with halves away from zero; -1
// when c is 0 or the result does not fit in 32 bits.
int MulDiv(int a, int b, int c);

inline bool IsAllZero(const Rect& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

}  // namespace zuruva
