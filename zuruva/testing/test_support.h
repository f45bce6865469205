// Helpers for zuruva's tests and tools: pinned fonts, the test skin on disk
// and pixel probes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zuruva/core/render.h"

namespace zuruva::testing {

// Text uses only the fonts of testdata/fonts.conf on this thread from now
// on. Fails the process loudly when the file cannot be loaded.
void PinTestFonts();
std::string FontConfigPath();
// Empties the font caches of pango, cairo and fontconfig (at exit).
void ReleaseFontCaches();
// The test skin's folder (holding "resources").
std::string TestSkinDir();
std::optional<std::vector<uint8_t>> ReadFileBytes(const std::string& path);

// A pixel of a renderer's surface as premultiplied ARGB.
uint32_t PixelAt(IRender& render, int x, int y);
inline uint8_t AlphaAt(IRender& render, int x, int y) { return static_cast<uint8_t>(PixelAt(render, x, y) >> 24); }

}  // namespace zuruva::testing
