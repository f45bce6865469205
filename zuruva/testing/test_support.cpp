#include "zuruva/testing/test_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <cairo.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include "zuruva/core/text_format.h"

// Fontconfig keeps a few patterns of its configuration until the process
// ends and cannot be shut down safely while pango's loader thread may still
// hold it; the leak checker of the sanitizer builds is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace zuruva::testing {

std::string FontConfigPath() { return std::string(ZURUVA_SOURCE_DIR) + "/testdata/fonts.conf"; }

void ReleaseFontCaches() {
  // Font maps and cairo keep caches until the process ends; emptying them
  // keeps leak checks quiet.
  PangoFontMap* map = pango_cairo_font_map_get_default();
  if (PANGO_IS_FC_FONT_MAP(map))
    pango_fc_font_map_shutdown(PANGO_FC_FONT_MAP(map));
  pango_cairo_font_map_set_default(nullptr);
  cairo_debug_reset_static_data();
}

void PinTestFonts() {
  thread_local bool pinned = false;
  if (pinned)
    return;
  if (!UseFontConfigFile(FontConfigPath())) {
    std::fprintf(stderr, "cannot load %s\n", FontConfigPath().c_str());
    std::abort();
  }
  pinned = true;
  static bool registered = false;
  if (!registered)
    std::atexit(&ReleaseFontCaches);
  registered = true;
}

std::string TestSkinDir() { return std::string(ZURUVA_SOURCE_DIR) + "/testdata/skin"; }

std::optional<std::vector<uint8_t>> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return std::nullopt;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t PixelAt(IRender& render, int x, int y) {
  const uint8_t* bits = render.GetBits();
  if (bits == nullptr || x < 0 || y < 0 || x >= render.GetWidth() || y >= render.GetHeight())
    return 0;
  const std::shared_ptr<Bitmap>& bitmap = render.GetDC()->bitmap();
  uint32_t pixel = 0;
  std::memcpy(&pixel, bits + static_cast<size_t>(y) * bitmap->stride() + static_cast<size_t>(x) * 4, 4);
  return pixel;
}

}  // namespace zuruva::testing
