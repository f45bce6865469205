// Text alignment and style travel from the labels to the renderer as a
// DrawText flag word, whichever way the text is drawn.
#pragma once

#include <cstdint>
#include <string>

namespace zuruva {

inline constexpr uint32_t DT_TOP = 0x0;
inline constexpr uint32_t DT_LEFT = 0x0;
inline constexpr uint32_t DT_CENTER = 0x1;
inline constexpr uint32_t DT_RIGHT = 0x2;
inline constexpr uint32_t DT_VCENTER = 0x4;
inline constexpr uint32_t DT_BOTTOM = 0x8;
inline constexpr uint32_t DT_WORDBREAK = 0x10;
inline constexpr uint32_t DT_SINGLELINE = 0x20;
inline constexpr uint32_t DT_EXPANDTABS = 0x40;
inline constexpr uint32_t DT_NOCLIP = 0x100;
inline constexpr uint32_t DT_CALCRECT = 0x400;
inline constexpr uint32_t DT_NOPREFIX = 0x800;
inline constexpr uint32_t DT_PATH_ELLIPSIS = 0x4000;
inline constexpr uint32_t DT_END_ELLIPSIS = 0x8000;
inline constexpr uint32_t DT_WORD_ELLIPSIS = 0x40000;

// Makes the renderer's text use only the fonts a fontconfig file names (its
// directories, accepted files and aliases) instead of the system's
// configuration, on the calling thread. Tests and tools pin their fonts this
// way so that text measures the same on every machine. False when the file
// cannot be loaded.
bool UseFontConfigFile(const std::string& path);

}  // namespace zuruva
