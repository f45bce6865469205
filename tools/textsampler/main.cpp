// textsampler [OUT.png] [--fonts FONTS.conf]: draws the linked test skin's
// texts in English, Chinese and Russian into boxes of shrinking width (with
// an ellipsis), wrapped and aligned, beside the skin's images, and saves the
// picture as a PNG. Fonts come from the pinned test configuration unless
// another file is given.
#include <cairo.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/text/utf.h"
#include "zuruva/core/framework.h"
#include "zuruva/core/global_styles.h"
#include "zuruva/core/image_loader.h"
#include "zuruva/core/lang_table.h"
#include "zuruva/core/render_cairo.h"
#include "zuruva/core/text_format.h"
#include "zuruva/testing/test_support.h"

namespace {

using namespace zuruva;

constexpr int kWidth = 960;
constexpr int kRowHeight = 150;
constexpr Rect kSquare{};

LangTable LoadLanguage(const char* tag) {
  LangTable table;
  const std::u16string path = u"resources\\lang\\" + vq::text::from_utf8(tag) + u"\\gdstrings.ini";
  if (const auto block = LoadResourceData(path.c_str()))
    table.Parse(SplitLangLines(*block));
  return table;
}

void Box(IRender& r, const Rect& box, const std::u16string& text, const char16_t* font, uint32_t format) {
  r.FillRect(box, {4, 4, 4, 4}, GetColor(u"color_bk"), 255);
  r.DrawRoundRect(box, {4, 4, 4, 4}, 1, GetColor(u"color_line"));
  const Rect inner{box.left + 6, box.top + 2, box.right - 6, box.bottom - 2};
  r.DrawText(inner, text, GetColor(u"color_text"), font, format, 100, 255, false, false);
}

void DrawLanguage(IRender& r, const LangTable& texts, int top) {
  const std::u16string title = texts.GetText(u"STRID_APP_TITLE") + u" · " + texts.GetText(u"STRID_LANGUAGE");
  r.DrawText({16, top, kWidth - 16, top + 30}, title, GetColor(u"color_accent"), u"title", DT_SINGLELINE | DT_VCENTER,
             100, 255, false, false);
  const std::u16string sample = texts.GetText(u"STRID_LONG_SAMPLE");
  const uint32_t ellipsis = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
  int x = 16;
  for (int width : {420, 240, 130, 70}) {
    Box(r, {x, top + 36, x + width, top + 62}, sample, nullptr, ellipsis);
    x += width + 10;
  }
  Box(r, {16, top + 70, 316, top + 140}, sample + u" " + texts.GetText(u"STRID_MULTI_LINE"), nullptr, DT_WORDBREAK);
  Box(r, {326, top + 70, 626, top + 102}, texts.GetText(u"STRID_SCAN_START"), nullptr,
      DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  Box(r, {326, top + 108, 626, top + 140}, texts.GetText(u"STRID_DRIVE_LABEL"), u"link",
      DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
  r.FillRect({636, top + 70, 756, top + 102}, {6, 6, 6, 6}, GetColor(u"color_accent"), 255);
  r.DrawText({636, top + 70, 756, top + 102}, texts.GetText(u"STRID_RECOVER"), GetColor(u"color_bk"), u"title",
             DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_END_ELLIPSIS, 100, 255, false, true);
}

void DrawImages(IRender& r, int top) {
  const std::u16string dir = u"resources\\themes\\image\\default\\";
  auto draw = [&r](const std::shared_ptr<ImageInfo>& image, const Rect& dest, const Rect& corners, int frame) {
    if (!image)
      return;
    Rect source{0, 0, image->width(), image->height()};
    r.DrawImage(dest, kSquare, 0, image->GetFrame(frame), dest, source, corners, corners, 255, false, false, 0);
  };
  draw(LoadImage((dir + u"button.png").c_str(), 100, u"", u""), {16, top, 176, top + 40}, {4, 4, 4, 4}, 0);
  draw(LoadImage((dir + u"public/icon/a.svg").c_str(), 100, u"", u""), {190, top, 254, top + 64}, {}, 0);
  draw(LoadImage((dir + u"public/icon/a.svg").c_str(), 100, u"color_text", u"0.5"), {264, top, 296, top + 32}, {}, 0);
  const auto gif = LoadImage((dir + u"spinner.gif").c_str(), 100, u"", u"");
  for (int i = 0; i < 4; ++i)
    draw(gif, {310 + i * 28, top, 334 + i * 28, top + 24}, {}, i);
  const auto lottie = LoadImage((dir + u"scan.json").c_str(), 100, u"", u"0.5");
  for (int i = 0; i < 3; ++i)
    draw(lottie, {430 + i * 110, top, 530 + i * 110, top + 50}, {}, i * 29);
}

bool SavePng(IRender& r, const std::string& path) {
  const std::shared_ptr<Bitmap>& bitmap = r.GetDC()->bitmap();
  cairo_surface_flush(bitmap->surface());
  return cairo_surface_write_to_png(bitmap->surface(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out = "textsampler.png";
  std::string fonts = zuruva::testing::FontConfigPath();
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--fonts") == 0 && i + 1 < argc)
      fonts = argv[++i];
    else
      out = argv[i];
  }
  if (!UseFontConfigFile(fonts)) {
    std::fprintf(stderr, "textsampler: cannot load the fonts of %s\n", fonts.c_str());
    return 1;
  }
  if (SetResourceZip(uint16_t{111}, u"SKIN", "") != 0) {
    std::fprintf(stderr, "textsampler: no skin is linked in\n");
    return 1;
  }
  // Styles (fonts, colours) from the English theme; texts from each language.
  Init(u"resources\\", u"themes\\en-US\\default", u"lang\\en-US", 0);
  const char* languages[] = {"en-US", "zh-CN", "ru-RU"};
  std::unique_ptr<IRender> render(CreateRender());
  render->Resize(kWidth, kRowHeight * 3 + 90, true);
  render->FillRect({0, 0, kWidth, kRowHeight * 3 + 90}, kSquare, 0xFFF3F5F9, 255);
  for (int i = 0; i < 3; ++i)
    DrawLanguage(*render, LoadLanguage(languages[i]), 10 + i * kRowHeight);
  DrawImages(*render, kRowHeight * 3 + 16);
  const bool saved = SavePng(*render, out);
  render.reset();
  Shutdown();
  zuruva::testing::ReleaseFontCaches();
  if (!saved) {
    std::fprintf(stderr, "textsampler: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("%s\n", out.c_str());
  return 0;
}
