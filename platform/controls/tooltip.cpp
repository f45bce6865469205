#include "platform/controls/tooltip.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/text/utf.h"
#include "platform/window/cursors.h"
#include "platform/window/errors.h"
#include "platform/window/paint.h"
#include "platform/window/screen.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_styles.h"

namespace vq::win {
namespace {

// Design sizes at 96 dpi.
constexpr int kPadX = 4;
constexpr int kPadY = 2;
constexpr int kBorder = 1;
constexpr int kFontPixels = 12;
constexpr int kBelowCursor = 20;
constexpr uint32_t kBackground = 0xFFFFFFFF;
constexpr uint32_t kBorderColor = 0xFF767676;
constexpr uint32_t kTextColor = 0xFF575757;
constexpr uint32_t kDefaultDelays[] = {500, 100, 5000, 500};  // by TTDT_

struct Tool {
  uint32_t flags = 0;
  Hwnd hwnd;
  uintptr_t id = 0;
  Rect rect;
  std::u16string text;
};

struct TipState {
  std::vector<Tool> tools;
  int tracked = -1;
  bool active = true;
  int32_t max_width = -1;
  Point track_point;
  uint32_t delays[4] = {kDefaultDelays[0], kDefaultDelays[1], kDefaultDelays[2], kDefaultDelays[3]};
  std::string shown;  // UTF-8, as laid out
  bool visible = false;
};

TipState* state_of(Hwnd h) { return reinterpret_cast<TipState*>(get_window_long_ptr(h, GWL_USERDATA)); }

int scaled(int value) { return value * std::max(get_system_dpi(), 1) / 96; }

struct Deleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
  void operator()(cairo_t* c) const { cairo_destroy(c); }
  void operator()(PangoLayout* l) const { g_object_unref(l); }
};

using LayoutPtr = std::unique_ptr<PangoLayout, Deleter>;

LayoutPtr make_layout(cairo_t* cr, const std::string& text, int32_t max_width) {
  LayoutPtr layout(pango_cairo_create_layout(cr));
  PangoFontDescription* font = pango_font_description_from_string("sans-serif");
  pango_font_description_set_absolute_size(font, scaled(kFontPixels) * PANGO_SCALE);
  pango_layout_set_font_description(layout.get(), font);
  pango_font_description_free(font);
  pango_layout_set_text(layout.get(), text.c_str(), static_cast<int>(text.size()));
  const int room = max_width - 2 * (scaled(kPadX) + kBorder);
  if (max_width >= 0 && room > 0) {
    pango_layout_set_width(layout.get(), room * PANGO_SCALE);
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  }
  return layout;
}

Size measure(const std::string& text, int32_t max_width) {
  std::unique_ptr<cairo_surface_t, Deleter> surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
  std::unique_ptr<cairo_t, Deleter> cr(cairo_create(surface.get()));
  LayoutPtr layout = make_layout(cr.get(), text, max_width);
  int w = 0;
  int h = 0;
  pango_layout_get_pixel_size(layout.get(), &w, &h);
  return Size{w + 2 * (scaled(kPadX) + kBorder), h + 2 * (scaled(kPadY) + kBorder)};
}

void set_source(cairo_t* cr, uint32_t argb) {
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        (argb >> 24) / 255.0);
}

// The tip is a layered, click-through window: it hands over its whole image
// and the mouse goes through it to whatever lies below.
void push_image(Hwnd h, const TipState& s, Size size) {
  if (size.cx <= 0 || size.cy <= 0)
    return;
  std::unique_ptr<cairo_surface_t, Deleter> surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.cx, size.cy));
  std::unique_ptr<cairo_t, Deleter> cr(cairo_create(surface.get()));
  set_source(cr.get(), kBorderColor);
  cairo_paint(cr.get());
  set_source(cr.get(), kBackground);
  cairo_rectangle(cr.get(), kBorder, kBorder, size.cx - 2 * kBorder, size.cy - 2 * kBorder);
  cairo_fill(cr.get());
  LayoutPtr layout = make_layout(cr.get(), s.shown, s.max_width);
  set_source(cr.get(), kTextColor);
  cairo_move_to(cr.get(), kBorder + scaled(kPadX), kBorder + scaled(kPadY));
  pango_cairo_show_layout(cr.get(), layout.get());
  cairo_surface_flush(surface.get());
  const FrameView frame{cairo_image_surface_get_data(surface.get()), size.cx, size.cy,
                        cairo_image_surface_get_stride(surface.get())};
  update_layered_window(h, frame, 255);
}

// Without TTS_NOPREFIX a single "&" marks a mnemonic and is not shown.
std::u16string shown_text(const std::u16string& text, uint32_t style) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r')
      continue;
    if (text[i] == u'&' && (style & TTS_NOPREFIX) == 0) {
      if (i + 1 < text.size() && text[i + 1] == u'&')
        out += text[++i];
      continue;
    }
    out += text[i];
  }
  return out;
}

int find_tool(const TipState& s, const ToolInfo* info) {
  if (info == nullptr)
    return -1;
  for (size_t i = 0; i < s.tools.size(); ++i) {
    if (s.tools[i].hwnd == info->hwnd && s.tools[i].id == info->id)
      return static_cast<int>(i);
  }
  return -1;
}

Point place(const Tool& tool, const TipState& s, Size size) {
  Point cursor;
  get_cursor_pos(&cursor);
  const bool tracked_at_point = (tool.flags & TTF_TRACK) != 0;
  Point at = tracked_at_point ? s.track_point : Point{cursor.x, cursor.y + scaled(kBelowCursor)};
  MonitorInfo info;
  if (!get_monitor_info(monitor_from_point(at, MONITOR_DEFAULTTONEAREST), &info))
    return at;
  const Rect& work = info.work;
  if (at.x + size.cx > work.right)
    at.x = work.right - size.cx;
  at.x = std::max(at.x, work.left);
  if (at.y + size.cy > work.bottom)
    at.y = tracked_at_point ? work.bottom - size.cy : cursor.y - size.cy;
  at.y = std::max(at.y, work.top);
  return at;
}

void hide(Hwnd h, TipState& s) {
  s.visible = false;
  s.shown.clear();
  show_window(h, SW_HIDE);
  set_window_text(h, u"");
}

// Shows (or updates) the tip of the tracked tool; an empty text hides it.
void show(Hwnd h, TipState& s) {
  if (s.tracked < 0 || !s.active) {
    hide(h, s);
    return;
  }
  const Tool& tool = s.tools[static_cast<size_t>(s.tracked)];
  const std::u16string text = shown_text(tool.text, static_cast<uint32_t>(get_window_long_ptr(h, GWL_STYLE)));
  if (text.empty()) {
    hide(h, s);
    return;
  }
  s.shown = text::to_utf8(text);
  s.visible = true;
  const Size size = measure(s.shown, s.max_width);
  const Point at = place(tool, s, size);
  set_window_text(h, text.c_str());
  set_window_pos(h, HWND_TOPMOST, at.x, at.y, size.cx, size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  push_image(h, s, size);
}

Tool tool_from(const ToolInfo& info) {
  return Tool{info.flags, info.hwnd, info.id, info.rect, info.text != nullptr ? info.text : u""};
}

LResult on_tool_message(Hwnd h, TipState& s, uint32_t message, WParam wparam, LParam lparam) {
  const auto* info = reinterpret_cast<const ToolInfo*>(lparam);
  switch (message) {
    case TTM_ADDTOOLW:
      if (info == nullptr || find_tool(s, info) >= 0)
        return 0;
      s.tools.push_back(tool_from(*info));
      return 1;
    case TTM_DELTOOLW: {
      const int i = find_tool(s, info);
      if (i < 0)
        return 0;
      if (i == s.tracked)
        hide(h, s);
      s.tools.erase(s.tools.begin() + i);
      s.tracked = i == s.tracked ? -1 : (i < s.tracked ? s.tracked - 1 : s.tracked);
      return 0;
    }
    case TTM_SETTOOLINFOW: {
      const int i = find_tool(s, info);
      if (i < 0)
        return 0;
      s.tools[static_cast<size_t>(i)] = tool_from(*info);
      if (s.visible && i == s.tracked)
        show(h, s);
      return 0;
    }
    case TTM_TRACKACTIVATE:
      if (wparam == 0) {
        hide(h, s);
        return 0;
      }
      if (const int i = find_tool(s, info); i >= 0)
        s.tracked = i;
      else if (s.tracked < 0 && !s.tools.empty())
        s.tracked = 0;
      show(h, s);
      return 0;
    default: return 0;
  }
}

LResult tooltip_proc(Hwnd h, uint32_t message, WParam wparam, LParam lparam) {
  if (message == WM_NCCREATE) {
    set_window_long_ptr(h, GWL_USERDATA, reinterpret_cast<intptr_t>(new TipState));
    const auto ex = static_cast<uint32_t>(get_window_long_ptr(h, GWL_EXSTYLE));
    set_window_long_ptr(h, GWL_EXSTYLE, ex | WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_LAYERED | WS_EX_TRANSPARENT);
    return 1;
  }
  TipState* s = state_of(h);
  if (message == WM_NCDESTROY) {
    set_window_long_ptr(h, GWL_USERDATA, 0);
    delete s;
    return 0;
  }
  if (s == nullptr)
    return def_window_proc(h, message, wparam, lparam);
  switch (message) {
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case TTM_ACTIVATE:
      s->active = wparam != 0;
      if (!s->active)
        hide(h, *s);
      return 0;
    case TTM_TRACKPOSITION:
      s->track_point = point_from_lparam(lparam);
      if (s->visible && s->tracked >= 0 && (s->tools[static_cast<size_t>(s->tracked)].flags & TTF_TRACK))
        show(h, *s);
      return 0;
    case TTM_SETMAXTIPWIDTH: {
      const int32_t old = s->max_width;
      s->max_width = static_cast<int32_t>(lparam);
      return old;
    }
    case TTM_GETDELAYTIME: return wparam < 4 ? s->delays[wparam] : 0;
    case TTM_SETDELAYTIME:
      if (wparam < 4)
        s->delays[wparam] = static_cast<int16_t>(loword(static_cast<uintptr_t>(lparam))) < 0
                                ? kDefaultDelays[wparam]
                                : loword(static_cast<uintptr_t>(lparam));
      return 0;
    case TTM_ADDTOOLW:
    case TTM_DELTOOLW:
    case TTM_SETTOOLINFOW:
    case TTM_TRACKACTIVATE: return on_tool_message(h, *s, message, wparam, lparam);
    default: return def_window_proc(h, message, wparam, lparam);
  }
}

}  // namespace

bool register_tooltip_class() {
  return register_class(WndClass{0, &tooltip_proc, load_cursor(IDC_ARROW), TOOLTIPS_CLASS}) ||
         get_last_error() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace vq::win
