#include "officeviewer/page_canvas.h"

#include <algorithm>
#include <cmath>

namespace vq::office {

namespace {

constexpr int32_t kMarkWidth = 4;
constexpr int32_t kMarkMinHeight = 16;

// Images are kept for pages within this many view heights of the view, and
// rendered ahead for those within one.
constexpr int64_t kKeepScreens = 2;
constexpr int64_t kRenderScreens = 1;

void fill(std::vector<uint32_t>& frame, int32_t frame_width, int32_t frame_height, int64_t left, int64_t top,
          int64_t right, int64_t bottom, uint32_t color) {
  const int64_t x0 = std::max<int64_t>(left, 0), x1 = std::min<int64_t>(right, frame_width);
  const int64_t y0 = std::max<int64_t>(top, 0), y1 = std::min<int64_t>(bottom, frame_height);
  for (int64_t y = y0; y < y1; ++y)
    std::fill_n(frame.begin() + y * frame_width + x0, std::max<int64_t>(x1 - x0, 0), color);
}

// Copies the part of `image` that falls inside the frame and the page's own
// rectangle.
void blit(std::vector<uint32_t>& frame, int32_t frame_width, int32_t frame_height, int64_t left, int64_t top,
          int64_t page_width, int64_t page_height, const PageImage& image) {
  const int64_t width = std::min<int64_t>(image.width, page_width);
  const int64_t height = std::min<int64_t>(image.height, page_height);
  const int64_t x0 = std::max<int64_t>(left, 0), x1 = std::min<int64_t>(left + width, frame_width);
  const int64_t y0 = std::max<int64_t>(top, 0), y1 = std::min<int64_t>(top + height, frame_height);
  if (x1 <= x0)
    return;
  for (int64_t y = y0; y < y1; ++y) {
    const uint32_t* row = image.pixels.data() + (y - top) * image.width + (x0 - left);
    std::copy_n(row, x1 - x0, frame.begin() + y * frame_width + x0);
  }
}

}  // namespace

PageLayout lay_out_pages(const std::vector<PageSize>& pages, int32_t view_width) {
  PageLayout layout;
  layout.page_width = std::max(view_width - 2 * kPageMargin, 1);
  int64_t top = kPageMargin;
  for (const PageSize& page : pages) {
    const double exact = layout.page_width * page.height / page.width;
    const int32_t height = static_cast<int32_t>(std::clamp(std::lround(exact), 1L, long{kMaxPageSide}));
    layout.tops.push_back(top);
    layout.heights.push_back(height);
    top += height + kPageMargin;
  }
  layout.content_height = top;
  return layout;
}

void PageCanvas::set_view(int32_t width, int32_t height) {
  std::lock_guard lock(mu_);
  if (width != view_width_) {
    view_width_ = width;
    relayout_locked();
  }
  view_height_ = height;
  clamp_scroll_locked();
}

bool PageCanvas::scroll_by(int64_t dy) {
  std::lock_guard lock(mu_);
  const int64_t before = scroll_;
  scroll_ += dy;
  clamp_scroll_locked();
  return scroll_ != before;
}

bool PageCanvas::scroll_to_edge(bool bottom) {
  std::lock_guard lock(mu_);
  const int64_t before = scroll_;
  scroll_ = bottom ? layout_.content_height : 0;
  clamp_scroll_locked();
  return scroll_ != before;
}

int32_t PageCanvas::view_height() const {
  std::lock_guard lock(mu_);
  return view_height_;
}

int64_t PageCanvas::scroll() const {
  std::lock_guard lock(mu_);
  return scroll_;
}

void PageCanvas::paint(std::vector<uint32_t>& frame, int32_t width, int32_t height) const {
  width = std::max(width, 0);
  height = std::max(height, 0);
  frame.assign(static_cast<size_t>(width) * static_cast<size_t>(height), kCanvasGround);
  std::vector<std::pair<size_t, std::shared_ptr<const PageImage>>> shown;
  PageLayout layout;
  int64_t scroll = 0;
  {
    std::lock_guard lock(mu_);
    scroll = scroll_;
    layout = layout_;
    for (size_t i = 0; i < layout.tops.size(); ++i) {
      if (layout.tops[i] + layout.heights[i] > scroll && layout.tops[i] < scroll + height) {
        auto it = images_.find(static_cast<int>(i));
        shown.emplace_back(i, it == images_.end() ? nullptr : it->second);
      }
    }
  }
  for (const auto& [index, image] : shown) {
    const int64_t top = layout.tops[index] - scroll;
    const int64_t bottom = top + layout.heights[index];
    fill(frame, width, height, kPageMargin - 1, top - 1, kPageMargin + layout.page_width + 1, bottom + 1, kPageEdge);
    fill(frame, width, height, kPageMargin, top, kPageMargin + layout.page_width, bottom, 0xFFFFFFFF);
    if (image)
      blit(frame, width, height, kPageMargin, top, layout.page_width, layout.heights[index], *image);
  }
  if (layout.content_height > height && height > 0) {
    const int64_t range = layout.content_height - height;
    const int64_t mark = std::max<int64_t>(kMarkMinHeight, int64_t{height} * height / layout.content_height);
    const int64_t top = (height - mark) * scroll / range;
    fill(frame, width, height, width - kMarkWidth - 2, top, width - 2, top + mark, kScrollMark);
  }
}

void PageCanvas::set_pages(std::vector<PageSize> pages) {
  std::lock_guard lock(mu_);
  pages_ = std::move(pages);
  relayout_locked();
  clamp_scroll_locked();
}

std::vector<PageCanvas::Wanted> PageCanvas::wanted() const {
  std::lock_guard lock(mu_);
  std::vector<Wanted> out;
  if (view_width_ <= 0 || view_height_ <= 0)
    return out;
  const int64_t from = scroll_ - kRenderScreens * view_height_;
  const int64_t to = scroll_ + (kRenderScreens + 1) * view_height_;
  for (size_t i = 0; i < layout_.tops.size(); ++i) {
    const bool near = layout_.tops[i] + layout_.heights[i] > from && layout_.tops[i] < to;
    if (near && !images_.contains(static_cast<int>(i)))
      out.push_back(Wanted{static_cast<int>(i), layout_.page_width});
  }
  // The pages on screen first, from the top down.
  std::stable_sort(out.begin(), out.end(), [&](const Wanted& a, const Wanted& b) {
    auto on_screen = [&](const Wanted& w) {
      const size_t i = static_cast<size_t>(w.index);
      return layout_.tops[i] + layout_.heights[i] > scroll_ && layout_.tops[i] < scroll_ + view_height_;
    };
    return on_screen(a) && !on_screen(b);
  });
  return out;
}

void PageCanvas::put(int index, int32_t width, std::shared_ptr<const PageImage> image) {
  std::lock_guard lock(mu_);
  if (width == layout_.page_width && index >= 0 && static_cast<size_t>(index) < layout_.tops.size() && image)
    images_[index] = std::move(image);
  const int64_t from = scroll_ - kKeepScreens * view_height_;
  const int64_t to = scroll_ + (kKeepScreens + 1) * view_height_;
  std::erase_if(images_, [&](const auto& entry) {
    const size_t i = static_cast<size_t>(entry.first);
    return layout_.tops[i] + layout_.heights[i] <= from || layout_.tops[i] >= to;
  });
}

void PageCanvas::relayout_locked() {
  layout_ = lay_out_pages(pages_, view_width_);
  images_.clear();
}

void PageCanvas::clamp_scroll_locked() {
  scroll_ = std::clamp<int64_t>(scroll_, 0, std::max<int64_t>(layout_.content_height - view_height_, 0));
}

}  // namespace vq::office
