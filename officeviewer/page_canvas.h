// What a preview window shows: the document's pages stacked one below the
// other at the window's width on a grey ground, scrolled by the window, with
// a scroll mark at the right edge when they do not fit.
//
// Shared by the preview window (user-interface thread: the view's size, the
// scroll position, painting) and the preview worker (the pages and their
// images, rendered for the part of the document near the view). Every member
// is guarded by one lock; painting copies from images that stay alive while
// it draws. Only pages within a few screens of the view keep their images, so
// a long document costs little memory.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "officeviewer/pdf_document.h"

namespace vq::office {

inline constexpr int32_t kPageMargin = 8;  // around and between pages
inline constexpr uint32_t kCanvasGround = 0xFFE6E6E6;
inline constexpr uint32_t kPageEdge = 0xFFB4B4B4;
inline constexpr uint32_t kScrollMark = 0xFF8C8C8C;

// Where the pages lie in the stack, in pixels from its top.
struct PageLayout {
  int32_t page_width = 0;
  std::vector<int64_t> tops;
  std::vector<int32_t> heights;
  int64_t content_height = 0;  // margins included
};

// The pages at the view's width (margins on both sides, each page at least
// one pixel and at most kMaxPageSide high).
PageLayout lay_out_pages(const std::vector<PageSize>& pages, int32_t view_width);

class PageCanvas {
 public:
  // User-interface thread.
  void set_view(int32_t width, int32_t height);
  // Moves the view by `dy` pixels within the document; true when it moved.
  bool scroll_by(int64_t dy);
  // To the top (false) or the bottom (true); true when it moved.
  bool scroll_to_edge(bool bottom);
  int32_t view_height() const;
  int64_t scroll() const;
  // Draws the view into `frame`, `width` x `height` pixels in the format of
  // PageImage (the frame is resized to fit).
  void paint(std::vector<uint32_t>& frame, int32_t width, int32_t height) const;

  // Worker.
  void set_pages(std::vector<PageSize> pages);
  struct Wanted {
    int index = 0;
    int32_t width = 0;
  };
  // The pages near the view that have no image at the current width, nearest
  // the view's top first.
  std::vector<Wanted> wanted() const;
  // Keeps a rendered page (when still wanted at that width) and lets go of
  // images far from the view.
  void put(int index, int32_t width, std::shared_ptr<const PageImage> image);

 private:
  void relayout_locked();
  void clamp_scroll_locked();

  mutable std::mutex mu_;
  int32_t view_width_ = 0;
  int32_t view_height_ = 0;
  int64_t scroll_ = 0;
  std::vector<PageSize> pages_;
  PageLayout layout_;
  std::map<int, std::shared_ptr<const PageImage>> images_;  // at layout_.page_width
};

}  // namespace vq::office
