// A window's desktop icon from a skin image or an image file: the layer gets
// the image's straight-alpha pixels at the image's own size.
#include "zuruva/core/window_icon_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/text/utf.h"
#include "platform/window/window.h"
#include "platform/window/window_icon.h"
#include "zuruva/testing/skin_session.h"
#include "zuruva/testing/test_support.h"
#include "zuruva/testing/window_helpers.h"

namespace zuruva::testing {
namespace {

class WindowIconImageTest : public ::testing::Test {
 protected:
  void TearDown() override { CloseAll(); }
  RecordingSink sink_;
};

TEST_F(WindowIconImageTest, SkinImagesAndFilesBecomeTheIcon) {
  const Hwnd hwnd = OpenWindow(u"<Window size='100,100'><Box/></Window>", &sink_);
  ASSERT_TRUE(hwnd);
  struct Case {
    const char* name;
    bool from_file;
    std::u16string path;
    bool set;
    int side;
  };
  const std::u16string disk = vq::text::from_utf8(TestSkinDir()) + u"/resources/themes/image/default/";
  const Case cases[] = {
      {"an SVG of the skin at its drawing size", false, u"..\\..\\image\\default\\public\\icon\\a.svg", true, 64},
      {"a PNG file on the disk", true, disk + u"marker.png", true, 8},
      {"a missing file", true, disk + u"missing.png", false, 0},
      {"a missing skin image", false, u"no_such.svg", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vq::win::set_window_icon(hwnd, {});
    const bool set = c.from_file ? SetWindowIconFromFile(hwnd, c.path) : SetWindowIconFromImage(hwnd, c.path.c_str());
    EXPECT_EQ(set, c.set);
    const auto icon = vq::win::get_window_icon(hwnd);
    ASSERT_EQ(icon != nullptr, c.set);
    if (!icon)
      continue;
    ASSERT_EQ(icon->size(), 1u);
    EXPECT_EQ(icon->front().width, c.side);
    EXPECT_EQ(icon->front().height, c.side);
  }
  // The SVG's circle is opaque blue at its middle, and its corner clear.
  ASSERT_TRUE(SetWindowIconFromImage(hwnd, u"..\\..\\image\\default\\public\\icon\\a.svg"));
  const auto icon = vq::win::get_window_icon(hwnd);
  ASSERT_NE(icon, nullptr);
  const std::vector<uint32_t>& argb = icon->front().argb;
  EXPECT_EQ(argb[10 * 64 + 32], 0xFF2A6FDBu) << "straight alpha, not premultiplied";
  EXPECT_EQ(argb[0] >> 24, 0u);
}

}  // namespace
}  // namespace zuruva::testing
