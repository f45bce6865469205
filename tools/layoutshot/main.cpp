// layoutshot LAYOUT OUT.png WIDTH HEIGHT [--scale PCT] [--lang TAG]
//            [--skin DIR] [--fonts FONTS.conf]
// Builds a window layout's control tree, lays it out in a client area of
// WIDTH x HEIGHT pixels and paints it into a PNG, without any window on a
// screen. LAYOUT is a skin path relative to the theme folder (such as
// "xml\Test\Panel.xml"), taken from the linked test skin, or from the skin
// folder DIR (holding "resources") when --skin is given; images in the
// layout are found from the layout's own folder. What the layout gets
// wrong is reported on stderr, and the rest is painted.
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/text/utf.h"
#include "platform/window/headless_desktop.h"
#include "zuruva/core/control_base.h"
#include "zuruva/core/framework.h"
#include "zuruva/core/layout_builder.h"
#include "zuruva/core/text_format.h"
#include "zuruva/core/window.h"
#include "zuruva/testing/test_support.h"

namespace {

using namespace zuruva;

struct Options {
  std::string layout;
  std::string out;
  int width = 0;
  int height = 0;
  int scale = 100;
  std::string lang = "en-US";
  std::string skin;
  std::string fonts = testing::FontConfigPath();
};

int Usage() {
  std::fprintf(stderr,
               "usage: layoutshot LAYOUT OUT.png WIDTH HEIGHT [--scale PCT] [--lang TAG] [--skin DIR] "
               "[--fonts FONTS.conf]\n");
  return 2;
}

// A positive number of at most `most`, or 0.
int ReadCount(const char* text, int most) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && value > 0 && value <= most ? static_cast<int>(value) : 0;
}

bool Parse(int argc, char** argv, Options& o) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--scale" && has_value)
      o.scale = ReadCount(argv[++i], 400);
    else if (arg == "--lang" && has_value)
      o.lang = argv[++i];
    else if (arg == "--skin" && has_value)
      o.skin = argv[++i];
    else if (arg == "--fonts" && has_value)
      o.fonts = argv[++i];
    else
      positional.push_back(arg);
  }
  if (positional.size() != 4)
    return false;
  o.layout = positional[0];
  o.out = positional[1];
  o.width = ReadCount(positional[2].c_str(), 16384);
  o.height = ReadCount(positional[3].c_str(), 16384);
  return o.width > 0 && o.height > 0 && o.scale > 0;
}

bool SavePng(IRender& render, const std::string& path) {
  const std::shared_ptr<Bitmap>& bitmap = render.GetDC()->bitmap();
  if (!bitmap)
    return false;
  cairo_surface_flush(bitmap->surface());
  return cairo_surface_write_to_png(bitmap->surface(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// Lays out and paints the layout; 0 when the PNG was written.
int Paint(const Options& o) {
  const std::u16string layout = vq::text::from_utf8(o.layout);
  const size_t cut = layout.find_last_of(u"\\/");
  const std::u16string folder = cut == std::u16string::npos ? u"" : layout.substr(0, cut + 1);
  const std::u16string file = layout.substr(folder.size());
  Window window;
  window.SetXmlDir(folder.c_str());
  window.SetXmlFile(file.c_str());
  window.SetDpiScale(o.scale);
  window.InitRender();
  ControlBase* root = LoadWindowXml((folder + file).c_str(), &window);
  if (root == nullptr) {
    std::fprintf(stderr, "layoutshot: no control tree in %s\n", o.layout.c_str());
    return 1;
  }
  window.AttachRoot(root);
  window.LayoutAndPaint(Size{o.width, o.height});
  if (!SavePng(*window.GetRender(), o.out)) {
    std::fprintf(stderr, "layoutshot: cannot write %s\n", o.out.c_str());
    return 1;
  }
  std::printf("%s\n", o.out.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o))
    return Usage();
  if (!UseFontConfigFile(o.fonts)) {
    std::fprintf(stderr, "layoutshot: cannot load the fonts of %s\n", o.fonts.c_str());
    return 1;
  }
  // The timer service of the framework lives on a desktop; this one is in memory.
  vq::win::HeadlessDesktop desktop;
  std::u16string root = u"resources\\";
  if (!o.skin.empty()) {
    root = vq::text::from_utf8(o.skin) + u"/resources/";
  } else if (SetResourceZip(uint16_t{111}, u"SKIN", "") != 0) {
    std::fprintf(stderr, "layoutshot: no skin is linked in\n");
    return 1;
  }
  const std::u16string lang = vq::text::from_utf8(o.lang);
  if (Init(root.c_str(), (u"themes\\" + lang + u"\\default").c_str(), (u"lang\\" + lang).c_str(), 0) != 0) {
    std::fprintf(stderr, "layoutshot: the framework does not start\n");
    return 1;
  }
  const int result = Paint(o);
  Shutdown();
  testing::ReleaseFontCaches();
  return result;
}
