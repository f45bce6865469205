// RichEdit's view of its text: scrolling that follows the caret, the input
// method's spot, the cursor shapes and drawing into a caller's DC.
#include <algorithm>

#include "platform/window/cursors.h"
#include "platform/window/input.h"
#include "zuruva/controls/rich_edit.h"
#include "zuruva/controls/scroll_bar.h"
#include "zuruva/core/window.h"

namespace zuruva {
namespace {

// The furthest the text scrolls on an axis.
int MaxScroll(int natural, int view) { return std::max(0, natural - view); }
// Sideways a caret after the last character needs one pixel more.
int MaxScrollX(int natural, int view) { return MaxScroll(natural + 1, view); }

// The smallest move of `pos` that shows lo..hi in a view of `extent`.
int Follow(int pos, int lo, int hi, int extent) {
  if (hi - lo >= extent || lo < pos)
    return lo;
  if (hi > pos + extent)
    return hi - extent;
  return pos;
}

}  // namespace

Point RichEdit::TextScroll() {
  const Rect client = ClientRect();
  const Size natural = layout_.NaturalSize();
  const Point bars = GetScrollPos();
  // Wrapped lines fit the width; a line pango cannot break (a run of tabs)
  // is cut at the right rather than scrolling the others out at the left.
  const int x = Wraps()             ? 0
                : IsHScrollActive() ? bars.x
                                    : std::clamp(own_scroll_.x, 0, MaxScrollX(natural.cx, client.width()));
  return Point{x, IsVScrollActive() ? bars.y : std::clamp(own_scroll_.y, 0, MaxScroll(natural.cy, client.height()))};
}

Rect RichEdit::CaretRect() {
  const Rect text = TextRect();
  const Point scroll = TextScroll();
  const Rect caret = layout_.CaretRect(store_.caret());
  return Rect{text.left + caret.left - scroll.x, text.top + caret.top - scroll.y, text.left + caret.right - scroll.x,
              text.top + caret.bottom - scroll.y};
}

void RichEdit::ScrollCaretIntoView() {
  const Rect client = ClientRect();
  if (client.empty())
    return;
  const Rect caret = layout_.CaretRect(store_.caret());
  const Size natural = layout_.NaturalSize();
  const Point now = TextScroll();
  const int x = Wraps() ? 0
                        : std::clamp(Follow(now.x, caret.left, caret.right, client.width()), 0,
                                     MaxScrollX(natural.cx, client.width()));
  const int y =
      std::clamp(Follow(now.y, caret.top, caret.bottom, client.height()), 0, MaxScroll(natural.cy, client.height()));
  own_scroll_ = Point{x, y};
  if ((IsHScrollActive() && x != now.x) || (IsVScrollActive() && y != now.y))
    SetScrollPos(x, y);
  Redraw(false);
  ReportImeSpot();
}

// Over-the-spot input methods draw their composition at this point, so it
// follows the caret while the edit has the focus, not only once a
// composition starts.
void RichEdit::ReportImeSpot() {
  Window* window = GetWindow();
  if (window == nullptr || !IsFocused())
    return;
  const Rect caret = CaretRect();
  const Point offset = GetScrollOffset();
  vq::win::set_ime_composition_spot(window->GetHwnd(),
                                    Point{std::max(1, caret.left - offset.x), std::max(1, caret.top - offset.y)});
}

// The I-beam over the text, the hand over a link, the arrow elsewhere.
void RichEdit::OnSetCursor(_Msg2* msg) {
  const Point offset = GetScrollOffset();
  const Point at{msg->x + offset.x, msg->y + offset.y};
  const Rect client = ClientRect();
  uint32_t shape = vq::win::IDC_ARROW;
  if (at.x >= client.left && at.x < client.right && at.y >= client.top && at.y < client.bottom) {
    shape = vq::win::IDC_IBEAM;
    const Rect text = TextRect();
    const Point scroll = TextScroll();
    const int32_t index = layout_.HitTest(at.x - text.left + scroll.x, at.y - text.top + scroll.y);
    for (const CharRange& link : Links()) {
      if (index >= link.cp_min && index < link.cp_max)
        shape = vq::win::IDC_HAND;
    }
  }
  vq::win::set_cursor(vq::win::load_cursor(shape));
}

void RichEdit::DrawTo(Dc* dc, const Rect* update) {
  if (dc == nullptr || update == nullptr)
    return;
  CairoContext cr = dc->Begin();
  if (cr == nullptr)
    return;
  const Point org = dc->window_org();
  const Rect text = TextRect();
  const Rect clip = intersect(*update, ClientRect());
  if (clip.empty())
    return;
  cairo_rectangle(cr.get(), clip.left - org.x, clip.top - org.y, clip.width(), clip.height());
  cairo_clip(cr.get());
  const Point scroll = TextScroll();
  layout_.Draw(cr.get(), text.left - org.x - scroll.x, text.top - org.y - scroll.y);
}

}  // namespace zuruva
