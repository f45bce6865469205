// The screen configuration of an X display: monitors from XRandR (the
// primary first), work areas from the window manager's _NET_WORKAREA, and
// the DPI from the Xft.dpi resource unless VQ_DPI overrides it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/window/backend.h"
#include "platform/window/x11/x11_connection.h"

namespace vq::win::x11 {

// Reads the whole configuration (a few round trips).
ScreenConfig read_screen_config(const Connection& c, std::optional<int32_t> dpi_override);

// The Xft.dpi value of a resource database text ("Xft.dpi:\t144"), rounded;
// nothing when it is missing or out of 24..960.
std::optional<int32_t> xft_dpi(std::string_view resources);

// VQ_DPI, when it holds a usable DPI (24..960).
std::optional<int32_t> dpi_from_environment();

}  // namespace vq::win::x11
