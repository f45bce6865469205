#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/text/utf.h"
#include "platform/window/headless_desktop.h"
#include "zuruva/core/framework.h"
#include "zuruva/core/global_styles.h"
#include "zuruva/core/image_attribute.h"
#include "zuruva/core/image_loader.h"
#include "zuruva/testing/test_support.h"

namespace zuruva {
namespace {

constexpr const char16_t* kImages = u"resources\\themes\\image\\default\\";

// A pixel of a bitmap as premultiplied ARGB.
uint32_t Pixel(Bitmap& b, int x, int y) {
  return *reinterpret_cast<const uint32_t*>(b.data() + static_cast<size_t>(y) * b.stride() + x * 4);
}

class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SetResourceZip(uint16_t{111}, u"SKIN", ""), 0);
    ASSERT_EQ(Init(u"resources\\", u"themes\\en-US\\default", u"lang\\en-US", 0), 0);
  }
  void TearDown() override { Shutdown(); }

  static std::shared_ptr<ImageInfo> Load(const std::u16string& file, int dpi = 100, const std::u16string& color = u"",
                                         const std::u16string& scale = u"") {
    const std::u16string path = kImages + file;
    return LoadImage(path.c_str(), dpi, color, scale);
  }

  vq::win::HeadlessDesktop desk_;
};

TEST_F(ImageTest, EveryFormatOfTheSkinDecodesToPremultipliedPixels) {
  struct Case {
    const char* name;
    std::u16string file;
    int width, height, frames;
    uint32_t top_left;  // premultiplied ARGB
  } cases[] = {
      {"png", u"button.png", 12, 12, 1, 0xFFFF0000},
      {"bmp", u"flag.bmp", 4, 4, 1, 0xFF00FF00},
      {"gif frames", u"spinner.gif", 8, 8, 4, 0xFFFF0000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto image = Load(c.file);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width(), c.width);
    EXPECT_EQ(image->height(), c.height);
    EXPECT_EQ(image->frame_count(), c.frames);
    EXPECT_EQ(Pixel(*image->GetFrame(0), 0, 0), c.top_left);
    EXPECT_EQ(image->GetFrame(c.frames), nullptr) << "past the last frame";
  }
  const auto jpeg = Load(u"photo.jpg");
  ASSERT_NE(jpeg, nullptr);
  EXPECT_EQ(jpeg->width(), 16);
  const uint32_t left = Pixel(*jpeg->GetFrame(0), 0, 4);
  EXPECT_GT((left >> 16) & 0xFF, 200u) << "red on the left";
  EXPECT_LT(left & 0xFF, 60u);
}

TEST_F(ImageTest, GifFramesKeepTheirDelaysRaisedAsTheDecoderDid) {
  ImageAttribute gif;
  gif.Set((std::u16string(kImages) + u"spinner.gif").c_str());
  gif.SetImage(Load(u"spinner.gif"));
  ASSERT_TRUE(gif.IsAnimated());
  const int expected_ms[] = {100, 100, 50, 70};  // files say 0, 2, 4 and 7 hundredths
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(gif.GetFrameDelay(i), expected_ms[i]);
  }
  EXPECT_EQ(gif.GetFrameDelay(4), 0);
  EXPECT_EQ(Pixel(*gif.image()->GetFrame(2), 3, 3), 0xFF0000FFu) << "frame 2 is blue";
}

TEST_F(ImageTest, DpiVariantsComeFromFoldersNamedByTheScale) {
  struct Case {
    const char* name;
    std::u16string file;
    int dpi;
    int expected_width;
  } cases[] = {
      {"150 folder at 150", u"marker.png", 150, 12}, {"200 folder when 150 is missing", u"only200.png", 150, 16},
      {"plain file at 100", u"marker.png", 100, 8},  {"only the 200 folder at 200", u"marker.png", 200, 16},
      {"no variant at all", u"button.png", 150, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto image = Load(c.file, c.dpi);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width(), c.expected_width);
  }
  EXPECT_EQ(GetDpiImagePath(u"image/default/a.png", 150), u"image/default/150/a.png");
  EXPECT_EQ(GetDpiImagePath(u"image\\a.png", 125), u"image\\125\\a.png");
}

TEST_F(ImageTest, TheCacheSharesLiveImagesPerScaleAndColourOnly) {
  auto first = Load(u"public/icon/a.svg", 100);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Load(u"public/icon/a.svg", 100), first) << "same arguments while held";
  EXPECT_NE(Load(u"public/icon/a.svg", 150), first);
  EXPECT_NE(Load(u"public/icon/a.svg", 100, u"color_text"), first);
  EXPECT_NE(Load(u"public/icon/a.svg", 100, u"color_accent"), Load(u"public/icon/a.svg", 100, u"color_text"));
  std::weak_ptr<ImageInfo> watch = first;
  first.reset();
  EXPECT_TRUE(watch.expired()) << "the cache keeps no image alive";
  EXPECT_NE(Load(u"public/icon/a.svg", 100), nullptr) << "loaded again after it was freed";
}

TEST_F(ImageTest, SvgRasterisesAtTheFinalSizeAndTintsKeepCoverage) {
  struct Case {
    int dpi;
    std::u16string scale;
    int expected;
  } cases[] = {{100, u"", 64}, {100, u"0.75", 48}, {150, u"0.75", 72}, {150, u"", 96}, {100, u"-2", 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const auto svg = Load(u"public/icon/a.svg", c.dpi, u"", c.scale);
    ASSERT_NE(svg, nullptr);
    EXPECT_EQ(svg->width(), c.expected);
    EXPECT_EQ(svg->height(), c.expected);
    EXPECT_TRUE(svg->is_svg());
    EXPECT_EQ(svg->frame_count(), 0);
  }
  const auto plain = Load(u"public/icon/a.svg");
  const auto tinted = Load(u"public/icon/a.svg", 100, u"color_text");
  ASSERT_TRUE(plain && tinted);
  const ARGB text = GetColor(u"color_text");
  int visible = 0;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const uint32_t p = Pixel(*plain->bitmap(), x, y);
      const uint32_t t = Pixel(*tinted->bitmap(), x, y);
      ASSERT_EQ(p >> 24, t >> 24) << "alpha kept at " << x << "," << y;
      const uint32_t a = t >> 24;
      if (a < 255)
        continue;
      ++visible;
      ASSERT_EQ(t & 0xFFFFFF, text & 0xFFFFFF) << "opaque pixels take the colour";
    }
  }
  EXPECT_GT(visible, 1000);
  EXPECT_EQ(Pixel(*plain->bitmap(), 0, 0) >> 24, 0u) << "the corner stays transparent";
}

TEST_F(ImageTest, LottieFramesKeepTheAnimationsAspect) {
  const auto lottie = Load(u"scan.json");
  ASSERT_NE(lottie, nullptr);
  EXPECT_EQ(lottie->frame_count(), 60);
  EXPECT_EQ(lottie->frame_interval(), 33) << "30 frames a second";
  EXPECT_EQ(lottie->width(), 200);
  EXPECT_EQ(lottie->height(), 100);
  const std::shared_ptr<Bitmap> first = lottie->GetFrame(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->width(), 200) << "not a square of the height";
  EXPECT_EQ(first->height(), 100);
  EXPECT_EQ(Pixel(*first, 195, 50) >> 24, 255u) << "the track fills the whole width";
  EXPECT_EQ(lottie->GetFrame(0), first) << "rendered frames are kept";
  EXPECT_EQ(lottie->GetFrame(60), nullptr) << "past the last frame";
  const std::shared_ptr<Bitmap> last = lottie->GetFrame(59);
  ASSERT_NE(last, nullptr);
  EXPECT_NE(Pixel(*first, 30, 50), Pixel(*last, 30, 50)) << "the bar moved away from the left";
  ImageAttribute attribute;
  attribute.Set(u"file='scan.json' playcount='2'");
  attribute.SetImage(lottie);
  EXPECT_EQ(attribute.GetFrameDelay(3), 33);
  const auto half = Load(u"scan.json", 150, u"", u"0.5");
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(half->width(), 150);
  EXPECT_EQ(half->height(), 75);
}

TEST_F(ImageTest, LottieLoopsByItsPlayCount) {
  ImageAttribute attribute;
  attribute.Set(u"file='scan.json' playcount='2'");
  attribute.SetImage(Load(u"scan.json"));
  int frames_shown = 0;
  while (attribute.ShouldPlay() && frames_shown < 1000) {
    ASSERT_NE(attribute.GetFrameBitmap(attribute.source), nullptr);
    attribute.AdvanceFrame();
    ++frames_shown;
  }
  EXPECT_EQ(frames_shown, 120) << "two loops of 60 frames";
  EXPECT_EQ(attribute.played_count, 2);
}

TEST_F(ImageTest, MissingFilesAreNotCachedAndLoadOnceTheyExist) {
  CloseResourceZip();  // the disk now
  const std::string path = ::testing::TempDir() + "appears_later.png";
  std::remove(path.c_str());
  const std::u16string wide = vq::text::from_utf8(path);
  EXPECT_EQ(LoadImage(wide.c_str(), 100, u"", u""), nullptr);
  const auto png = testing::ReadFileBytes(testing::TestSkinDir() + "/resources/themes/image/default/marker.png");
  ASSERT_TRUE(png.has_value());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), png->size());
  const auto image = LoadImage(wide.c_str(), 100, u"", u"");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width(), 8);
  EXPECT_EQ(LoadImage(nullptr, 100, u"", u""), nullptr);
}

TEST_F(ImageTest, AnAbsoluteFileLoadsFromTheDiskWhileTheArchiveIsOpen) {
  ASSERT_TRUE(HasResourceZip());
  const std::u16string absolute =
      vq::text::from_utf8(testing::TestSkinDir() + "/resources/themes/image/default/marker.png");
  const auto image = LoadImage(absolute.c_str(), 100, u"", u"");
  ASSERT_NE(image, nullptr) << "the path stays absolute for the disk";
  EXPECT_EQ(image->width(), 8);
}

TEST(ImageAttributeTest, ValuesParseIntoKeysAndKeepFadeAngleColourAndScale) {
  ImageAttribute a;
  a.Set(u"../../image/default/public/icon/a.svg");
  EXPECT_EQ(a.file, u"../../image/default/public/icon/a.svg") << "a plain path";
  a.Set(u"file='a.png' dest='1,2,3,4' source='0,0,10,10' corner='4,4,4,4' fade='128' xtiled='1' angle='30'");
  EXPECT_EQ(a.file, u"a.png");
  EXPECT_EQ(a.dest, (Rect{1, 2, 3, 4}));
  EXPECT_EQ(a.corner, (Rect{4, 4, 4, 4}));
  EXPECT_EQ(a.fade, 128);
  EXPECT_EQ(a.xtiled, 1);
  a.Set(u"file='b.png'");
  EXPECT_EQ(a.fade, 128) << "fade stays unless named";
  EXPECT_EQ(a.angle, 30) << "angle stays unless named";
  EXPECT_EQ(a.dest, (Rect{-1, -1, -1, -1})) << "other keys start from their defaults";
  EXPECT_EQ(a.xtiled, 0);
  a.Set(u"file='c.png' fade='300'");
  EXPECT_EQ(a.fade, 44) << "fade wraps to its low byte";
  a.Set(u"file='d.png',fade='1'");
  EXPECT_EQ(a.file, u"d.png") << "a comma ends the list";
  EXPECT_EQ(a.fade, 44);
  a.Set(nullptr);
  EXPECT_EQ(a.file, u"d.png") << "null is ignored";
}

TEST(ImageAttributeTest, PlayCountsDecideWhetherAnimationsGoOn) {
  ImageAttribute a;
  struct Case {
    int playcount, played, animating;
    bool expected;
  } cases[] = {{-1, 100, 0, true}, {2, 1, 0, true},  {2, 2, 0, false},
               {0, 0, 1, true},    {0, 0, 0, false}, {-5, 0, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.playcount);
    a.playcount = c.playcount;
    a.played_count = c.played;
    a.animating = c.animating;
    EXPECT_EQ(a.ShouldPlay(), c.expected);
  }
}

TEST(ImageAttributeTest, FrameStripsAndRotationsStepAndSeek) {
  auto strip = ImageInfo::Make();
  strip->set_size(40, 10);
  strip->SetFrames({Bitmap::Create(40, 10)}, {});
  ImageAttribute a;
  a.Set(u"file='strip.png' framecount='4' interval='50'");
  a.SetImage(strip);
  Rect source{0, 0, 40, 10};
  a.current_frame = 2;
  EXPECT_NE(a.GetFrameBitmap(source), nullptr);
  EXPECT_EQ(source, (Rect{20, 0, 30, 10})) << "the third slice of four";
  EXPECT_EQ(a.GetFrameDelay(0), 50);
  a.current_frame = 3;
  a.AdvanceFrame();
  EXPECT_EQ(a.current_frame, 0);
  EXPECT_EQ(a.played_count, 1);
  a.SeekFrame(kSeekEnd);
  EXPECT_EQ(a.current_frame, 4);

  ImageAttribute spin;
  spin.Set(u"file='ring.png' interval='20' angle='100'");
  spin.SetImage(strip);
  for (int i = 0; i < 4; ++i)
    spin.AdvanceFrame();
  EXPECT_EQ(spin.GetAngle(), 100) << "past a full turn it starts again at one step";
  EXPECT_EQ(spin.played_count, 1);
  spin.SeekFrame(kSeekEnd);
  EXPECT_EQ(spin.GetAngle(), 260);
  spin.Release();
  EXPECT_EQ(spin.GetAngle(), 0);
  EXPECT_FALSE(spin.IsLoaded());
  EXPECT_EQ(spin.file, u"ring.png") << "release keeps the value";
}

TEST(ImageSetTest, FirstImagesAndHotStates) {
  ImageSet set;
  EXPECT_EQ(set.GetFirstImage(0), nullptr);
  set.Set(0, 2, u"pushed.png");
  set.Set(0, 1, u"hot.png");
  ASSERT_NE(set.GetFirstImage(0), nullptr);
  EXPECT_EQ(set.GetFirstImage(0)->file, u"hot.png") << "normal, then hot";
  EXPECT_TRUE(set.HasHot());
  EXPECT_EQ(set.GetText(0, 2), u"pushed.png");
  EXPECT_EQ(set.GetText(1, 0), u"");
}

}  // namespace
}  // namespace zuruva
