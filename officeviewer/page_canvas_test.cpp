#include "officeviewer/page_canvas.h"

#include <gtest/gtest.h>

namespace vq::office {
namespace {

const std::vector<PageSize> kTwoA4 = {{595, 842}, {595, 842}};

TEST(PageCanvas, PagesStackAtTheViewsWidth) {
  struct Case {
    const char* name;
    std::vector<PageSize> pages;
    int32_t view_width;
    int32_t page_width;
    std::vector<int64_t> tops;
    std::vector<int32_t> heights;
  };
  const Case cases[] = {
      {"two portrait pages", kTwoA4, 611, 595, {8, 8 + 842 + 8}, {842, 842}},
      {"a slide", {{800, 450}}, 416, 400, {8}, {225}},
      {"a view narrower than the margins", {{100, 100}}, 10, 1, {8}, {1}},
      {"a sliver of a page", {{10000, 1}}, 116, 100, {8}, {1}},
      {"a page far taller than wide", {{1, 100000}}, 116, 100, {8}, {kMaxPageSide}},
      {"no page", {}, 500, 484, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PageLayout layout = lay_out_pages(c.pages, c.view_width);
    EXPECT_EQ(layout.page_width, c.page_width);
    EXPECT_EQ(layout.tops, c.tops);
    EXPECT_EQ(layout.heights, c.heights);
    int64_t content = kPageMargin;
    for (int32_t h : c.heights)
      content += h + kPageMargin;
    EXPECT_EQ(layout.content_height, content);
  }
}

TEST(PageCanvas, ScrollingStaysWithinTheDocument) {
  PageCanvas canvas;
  canvas.set_pages(kTwoA4);
  canvas.set_view(611, 500);  // content 8 + 842 + 8 + 842 + 8 = 1708
  EXPECT_FALSE(canvas.scroll_by(-10)) << "already at the top";
  EXPECT_TRUE(canvas.scroll_by(100));
  EXPECT_EQ(canvas.scroll(), 100);
  EXPECT_TRUE(canvas.scroll_to_edge(true));
  EXPECT_EQ(canvas.scroll(), 1708 - 500);
  EXPECT_FALSE(canvas.scroll_by(1));
  canvas.set_view(611, 1000);
  EXPECT_EQ(canvas.scroll(), 1708 - 1000) << "a taller view pulls the position back";
  EXPECT_TRUE(canvas.scroll_to_edge(false));
  EXPECT_EQ(canvas.scroll(), 0);
  canvas.set_view(611, 5000);
  EXPECT_FALSE(canvas.scroll_by(50)) << "everything fits";
}

std::vector<int> wanted_pages(const PageCanvas& canvas) {
  std::vector<int> pages;
  for (const PageCanvas::Wanted& w : canvas.wanted())
    pages.push_back(w.index);
  return pages;
}

TEST(PageCanvas, RendersPagesNearTheViewAndKeepsOnlyThose) {
  const auto image = [](int32_t width) { return std::make_shared<PageImage>(PageImage{width, 10, {}}); };
  PageCanvas canvas;
  canvas.set_pages(std::vector<PageSize>(40, PageSize{595, 842}));  // 850 pixels a page with its margin
  canvas.set_view(611, 400);
  canvas.scroll_by(10 * 850);  // the view starts just above page 10
  // On screen first, then the page within a view height above.
  EXPECT_EQ(wanted_pages(canvas), (std::vector<int>{10, 9}));
  EXPECT_EQ(canvas.wanted().front().width, 595);
  canvas.put(10, 595, image(595));
  canvas.put(9, 595, image(595));
  EXPECT_TRUE(canvas.wanted().empty());

  canvas.put(3, 595, image(595));  // far from the view: let go at once
  canvas.scroll_by(-7 * 850);
  EXPECT_EQ(wanted_pages(canvas), (std::vector<int>{3, 2}));
  canvas.put(3, 300, image(300));
  canvas.put(2, 595, nullptr);
  EXPECT_EQ(wanted_pages(canvas), (std::vector<int>{3, 2})) << "neither another width nor a failure is kept";

  canvas.set_view(400, 400);
  EXPECT_EQ(canvas.wanted().front().width, 384) << "a new width wants new images";
}

TEST(PageCanvas, PaintsPagesOnTheGroundWithAScrollMark) {
  PageCanvas canvas;
  canvas.set_pages(kTwoA4);
  canvas.set_view(611, 300);
  PageImage grey{595, 842, std::vector<uint32_t>(595 * 842, 0xFF404040)};
  canvas.put(0, 595, std::make_shared<PageImage>(grey));
  std::vector<uint32_t> frame;
  canvas.paint(frame, 611, 300);
  ASSERT_EQ(frame.size(), 611u * 300u);
  auto at = [&](int x, int y) { return frame[static_cast<size_t>(y) * 611 + x]; };
  EXPECT_EQ(at(3, 100), kCanvasGround) << "left margin";
  EXPECT_EQ(at(7, 100), kPageEdge);
  EXPECT_EQ(at(8, 100), 0xFF404040u) << "the rendered page";
  EXPECT_EQ(at(602, 100), 0xFF404040u);
  EXPECT_EQ(at(603, 100), kPageEdge);
  EXPECT_EQ(at(607, 0), kScrollMark) << "the mark starts at the top";
  EXPECT_EQ(at(607, 299), kCanvasGround) << "and is shorter than the view";

  canvas.scroll_to_edge(true);  // the second page, not rendered yet
  canvas.paint(frame, 611, 300);
  EXPECT_EQ(at(300, 0), 0xFFFFFFFFu) << "a page waiting for its image is white";
  EXPECT_EQ(at(607, 299), kScrollMark) << "the mark moved down";
}

}  // namespace
}  // namespace vq::office
