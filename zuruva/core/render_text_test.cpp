#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/text/utf.h"
#include "zuruva/core/fonts.h"
#include "zuruva/core/render_cairo.h"
#include "zuruva/core/text_format.h"
#include "zuruva/testing/test_support.h"

namespace zuruva {
namespace {

using testing::AlphaAt;

struct Ink {
  Rect bounds{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  int max_alpha = 0;
  int partial = 0;  // pixels with some coverage below the colour's alpha
  int pixels = 0;
  bool any() const { return pixels > 0; }
};

Ink InkOf(IRender& r) {
  Ink ink;
  for (int y = 0; y < r.GetHeight(); ++y) {
    for (int x = 0; x < r.GetWidth(); ++x) {
      const int a = AlphaAt(r, x, y);
      if (a == 0)
        continue;
      ++ink.pixels;
      ink.max_alpha = std::max(ink.max_alpha, a);
      if (a < 250)
        ++ink.partial;
      ink.bounds = Rect{std::min(ink.bounds.left, x), std::min(ink.bounds.top, y), std::max(ink.bounds.right, x + 1),
                        std::max(ink.bounds.bottom, y + 1)};
    }
  }
  return ink;
}

class RenderTextTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::PinTestFonts();
    DefineFont(u"rt_13", u"system", 13, 0, 0, 0, 0, 0);
    DefineFont(u"rt_bold", u"system", 13, 1, 0, 0, 0, 0);
    DefineFont(u"rt_20", u"system", 20, 0, 0, 0, 0, 0);
  }
  void SetUp() override {
    render_.reset(CreateRender());
    ASSERT_TRUE(render_->Resize(400, 120, true));
  }
  Ink Draw(const std::u16string& text, const Rect& rect, uint32_t format, bool use_gdi = false,
           const char16_t* font = u"rt_13", ARGB color = 0xFF000000, bool line_limit = false) {
    render_->Clear();
    render_->DrawText(rect, text, color, font, format, 100, 255, line_limit, use_gdi);
    return InkOf(*render_);
  }

  std::unique_ptr<IRender> render_;
};

const std::u16string kLong[] = {
    u"Deleted files can be recovered as long as nothing has overwritten them yet.",
    u"只要数据尚未被覆盖，已删除的文件就可以被恢复。",
    u"Удалённые файлы можно восстановить, пока их данные ничем не перезаписаны.",
};

TEST_F(RenderTextTest, EllipsisKeepsLongTextInsideItsRectInEveryLanguage) {
  const Rect rect{10, 10, 110, 40};
  for (const std::u16string& text : kLong) {
    SCOPED_TRACE(vq::text::to_utf8(text));
    for (bool use_gdi : {false, true}) {
      const Ink cut = Draw(text, rect, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOCLIP, use_gdi);
      ASSERT_TRUE(cut.any());
      EXPECT_LE(cut.bounds.right, rect.right);
      EXPECT_GT(cut.bounds.right, rect.right - 20) << "the ellipsis uses the room there is";
      const Ink whole = Draw(text, rect, DT_SINGLELINE | DT_VCENTER | DT_NOCLIP, use_gdi);
      EXPECT_GT(whole.bounds.right, rect.right + 50) << "without the ellipsis the text runs on";
    }
  }
}

TEST_F(RenderTextTest, WrappingFollowsEachPathsRule) {
  const Rect rect{0, 0, 150, 120};
  const Ink one_line = Draw(kLong[0], rect, DT_NOCLIP, true);
  const Ink gdi_wrapped = Draw(kLong[0], rect, DT_WORDBREAK, true);
  const Ink wrapped = Draw(kLong[0], rect, 0, false);
  const Ink single = Draw(kLong[0], rect, DT_SINGLELINE | DT_NOCLIP, false);
  const int line = single.bounds.height();
  EXPECT_LT(one_line.bounds.height(), line * 3 / 2) << "the GDI path wraps only with DT_WORDBREAK";
  EXPECT_GT(gdi_wrapped.bounds.height(), line * 2);
  EXPECT_LE(gdi_wrapped.bounds.right, rect.right);
  EXPECT_GT(wrapped.bounds.height(), line * 2) << "the other path wraps unless DT_SINGLELINE";
  const Ink zh = Draw(kLong[1], rect, DT_WORDBREAK, true);
  EXPECT_GT(zh.bounds.height(), line * 2) << "Chinese wraps between characters";
  EXPECT_LE(zh.bounds.right, rect.right);
}

TEST_F(RenderTextTest, AlignmentPlacesTheTextInItsRect) {
  const Rect rect{100, 20, 300, 100};
  const Ink right = Draw(u"Start scan", rect, DT_SINGLELINE | DT_RIGHT);
  EXPECT_GE(right.bounds.right, rect.right - 3);
  EXPECT_LE(right.bounds.right, rect.right);
  const Ink centre = Draw(u"Start scan", rect, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  EXPECT_NEAR((centre.bounds.left + centre.bounds.right) / 2.0, 200, 2.5);
  EXPECT_NEAR((centre.bounds.top + centre.bounds.bottom) / 2.0, 60, 4);
  const Ink bottom = Draw(u"Start scan", rect, DT_SINGLELINE | DT_BOTTOM);
  EXPECT_LE(bottom.bounds.bottom, rect.bottom);
  EXPECT_GT(bottom.bounds.bottom, rect.bottom - 6);
  const Ink wrapped_centre = Draw(kLong[2], Rect{0, 0, 400, 120}, DT_CENTER | DT_WORDBREAK, true);
  EXPECT_GT(wrapped_centre.bounds.left, 0) << "wrapped lines centre too";
}

TEST_F(RenderTextTest, TheAlphaChannelHoldsTheGlyphCoverage) {
  const Rect rect{0, 0, 400, 60};
  const Ink gdiplus = Draw(u"OK 确定 ОК", rect, DT_SINGLELINE, false);
  EXPECT_EQ(gdiplus.max_alpha, 254) << "an opaque colour is drawn at 254";
  const Ink gdi = Draw(u"OK 确定 ОК", rect, DT_SINGLELINE, true);
  EXPECT_EQ(gdi.max_alpha, 255);
  EXPECT_GT(gdi.partial, 10) << "edges keep their coverage as alpha over a transparent surface";
  const Ink half = Draw(u"OK", rect, DT_SINGLELINE, true, u"rt_13", 0x80000000);
  EXPECT_LE(half.max_alpha, 129);
  EXPECT_GE(half.max_alpha, 127);
  render_->Clear();
  render_->DrawText(rect, u"OK", 0xFF000000, u"rt_13", DT_SINGLELINE, 100, 128, false, false);
  EXPECT_NEAR(InkOf(*render_).max_alpha, 128, 1) << "the alpha argument scales the colour's alpha";
  render_->Clear();
  render_->DrawText(rect, u"", 0xFF000000, u"rt_13", 0, 100, 255, false, false);
  EXPECT_FALSE(InkOf(*render_).any());
}

TEST_F(RenderTextTest, TextIsClippedUnlessToldNotToAndLineLimitsShowWholeLines) {
  const Rect rect{0, 0, 60, 30};
  const Ink clipped = Draw(kLong[0], rect, DT_SINGLELINE);
  EXPECT_LE(clipped.bounds.right, rect.right);
  const Ink single = Draw(u"Start", Rect{0, 0, 400, 120}, DT_SINGLELINE);
  const int line = single.bounds.bottom + 3;
  const Rect one_and_a_half{0, 0, 150, line * 3 / 2};
  const Ink limited = Draw(kLong[0], one_and_a_half, 0, false, u"rt_13", 0xFF000000, true);
  const Ink partial = Draw(kLong[0], one_and_a_half, 0, false, u"rt_13", 0xFF000000, false);
  EXPECT_LT(limited.bounds.bottom, partial.bounds.bottom) << "the cut second line is not shown";
  EXPECT_LE(limited.bounds.bottom, line);
}

TEST_F(RenderTextTest, MeasuringFollowsEachPath) {
  const Rect natural = render_->MeasureText(u"Start scan", u"rt_13", DT_SINGLELINE, 100, -1, false);
  const Rect gdi = render_->MeasureText(u"Start scan", u"rt_13", DT_SINGLELINE, 100, 0, true);
  EXPECT_EQ(natural.left, 0);
  EXPECT_NEAR(natural.right, gdi.right + 1, 1) << "one pixel more on the GDI+ path";
  EXPECT_NEAR(natural.bottom, gdi.bottom + 1, 1);
  const Rect bigger = render_->MeasureText(u"Start scan", u"rt_20", DT_SINGLELINE, 100, -1, false);
  EXPECT_GT(bigger.right, natural.right);
  const Rect at150 = render_->MeasureText(u"Start scan", u"rt_13", DT_SINGLELINE, 150, -1, false);
  EXPECT_GT(at150.right, natural.right * 4 / 3);

  const Rect limited = render_->MeasureText(kLong[0], u"rt_13", DT_SINGLELINE, 100, 120, false);
  const Rect sample = render_->MeasureText(u"测试", u"rt_13", DT_SINGLELINE, 100, -1, false);
  EXPECT_LE(limited.right, 121);
  EXPECT_EQ(limited.bottom, sample.bottom) << "the line height of the sample text";
  const Rect wrapped = render_->MeasureText(kLong[0], u"rt_13", DT_WORDBREAK, 100, 120, true);
  EXPECT_LE(wrapped.right, 120);
  EXPECT_GT(wrapped.bottom, gdi.bottom * 3);
  const Rect wrapped_with_ellipsis = render_->MeasureText(kLong[0], u"rt_13", DT_END_ELLIPSIS, 100, 120, false);
  EXPECT_LE(wrapped_with_ellipsis.right, 121);
  EXPECT_GT(wrapped_with_ellipsis.bottom, gdi.bottom * 3) << "measuring has no height to cut at";

  const Rect prefixed = render_->MeasureText(u"&File", u"rt_13", DT_SINGLELINE, 100, 0, true);
  const Rect plain = render_->MeasureText(u"File", u"rt_13", DT_SINGLELINE, 100, 0, true);
  const Rect literal = render_->MeasureText(u"&File", u"rt_13", DT_SINGLELINE | DT_NOPREFIX, 100, 0, true);
  EXPECT_EQ(prefixed, plain) << "the GDI path hides the prefix";
  EXPECT_GT(literal.right, plain.right);
}

TEST_F(RenderTextTest, BoldFontsPutMoreInkOnTheSurface) {
  const Rect rect{0, 0, 400, 60};
  const Ink normal = Draw(u"Recover 恢复 Восстановить", rect, DT_SINGLELINE);
  const Ink bold = Draw(u"Recover 恢复 Восстановить", rect, DT_SINGLELINE, false, u"rt_bold");
  EXPECT_GT(bold.pixels, normal.pixels * 11 / 10);
  const Ink fallback = Draw(u"Recover", rect, DT_SINGLELINE, false, u"rt_no_such_font");
  EXPECT_TRUE(fallback.any()) << "an unknown font id still draws";
}

}  // namespace
}  // namespace zuruva
