// WM_NCHITTEST results with their Windows numeric values. Our own declarations.
#pragma once

#include <cstdint>

namespace vq::win {

inline constexpr int32_t HTERROR = -2;
inline constexpr int32_t HTTRANSPARENT = -1;
inline constexpr int32_t HTNOWHERE = 0;
inline constexpr int32_t HTCLIENT = 1;
inline constexpr int32_t HTCAPTION = 2;
inline constexpr int32_t HTSYSMENU = 3;
inline constexpr int32_t HTMINBUTTON = 8;
inline constexpr int32_t HTMAXBUTTON = 9;
inline constexpr int32_t HTLEFT = 10;
inline constexpr int32_t HTRIGHT = 11;
inline constexpr int32_t HTTOP = 12;
inline constexpr int32_t HTTOPLEFT = 13;
inline constexpr int32_t HTTOPRIGHT = 14;
inline constexpr int32_t HTBOTTOM = 15;
inline constexpr int32_t HTBOTTOMLEFT = 16;
inline constexpr int32_t HTBOTTOMRIGHT = 17;
inline constexpr int32_t HTBORDER = 18;
inline constexpr int32_t HTCLOSE = 20;

// The border codes HTLEFT..HTBOTTOMRIGHT, in the order of the WMSZ_ edges.
inline bool is_sizing_border(int32_t hit) { return hit >= HTLEFT && hit <= HTBOTTOMRIGHT; }

}  // namespace vq::win
