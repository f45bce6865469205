// windemo [output.png]: two windows on the headless desktop, the front one
// opaque and painted through WM_PAINT, the one behind it layered and blended
// at half opacity, saved as a PNG of the whole screen.
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/window/headless_desktop.h"
#include "platform/window/message_ids.h"
#include "platform/window/paint.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_styles.h"

namespace {

using namespace vq::win;

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

FrameView view_of(cairo_surface_t* s) {
  cairo_surface_flush(s);
  return FrameView{cairo_image_surface_get_data(s), cairo_image_surface_get_width(s), cairo_image_surface_get_height(s),
                   cairo_image_surface_get_stride(s)};
}

void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -1.5708, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, 1.5708);
  cairo_arc(cr, x + r, y + h - r, r, 1.5708, 3.14159);
  cairo_arc(cr, x + r, y + r, r, 3.14159, 4.71239);
  cairo_close_path(cr);
}

void label(cairo_t* cr, double x, double y, double size, const char* text) {
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, size);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text);
}

// The front window paints its whole client area when asked.
void paint_front(Hwnd hwnd) {
  PaintStruct ps;
  begin_paint(hwnd, &ps);
  Rect client;
  get_client_rect(hwnd, &client);
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, client.width(), client.height()));
  ContextPtr cr(cairo_create(surface.get()));
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, client.height());
  cairo_pattern_add_color_stop_rgb(sky, 0, 0.96, 0.97, 1.0);
  cairo_pattern_add_color_stop_rgb(sky, 1, 0.82, 0.88, 0.97);
  cairo_set_source(cr.get(), sky);
  cairo_paint(cr.get());
  cairo_pattern_destroy(sky);
  cairo_set_source_rgb(cr.get(), 0.13, 0.36, 0.73);
  cairo_rectangle(cr.get(), 0, 0, client.width(), 36);
  cairo_fill(cr.get());
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  label(cr.get(), 14, 24, 16, "Opaque window");
  cairo_set_source_rgb(cr.get(), 0.15, 0.15, 0.2);
  label(cr.get(), 14, 80, 14, "painted on WM_PAINT as a frame");
  present_frame(hwnd, view_of(surface.get()), ps.paint.empty() ? client : ps.paint);
  end_paint(hwnd, &ps);
}

LResult front_proc(Hwnd hwnd, uint32_t message, WParam wparam, LParam lparam) {
  if (message == WM_PAINT) {
    paint_front(hwnd);
    return 0;
  }
  return def_window_proc(hwnd, message, wparam, lparam);
}

// The layered window hands over its whole image once; the desktop blends it.
void update_back(Hwnd hwnd) {
  Rect r;
  get_window_rect(hwnd, &r);
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, r.width(), r.height()));
  ContextPtr cr(cairo_create(surface.get()));
  rounded_rect(cr.get(), 0, 0, r.width(), r.height(), 28);
  cairo_pattern_t* warm = cairo_pattern_create_linear(0, 0, r.width(), r.height());
  cairo_pattern_add_color_stop_rgb(warm, 0, 0.95, 0.45, 0.15);
  cairo_pattern_add_color_stop_rgb(warm, 1, 0.85, 0.15, 0.45);
  cairo_set_source(cr.get(), warm);
  cairo_fill(cr.get());
  cairo_pattern_destroy(warm);
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  label(cr.get(), 24, 44, 18, "Layered window, half transparent");
  update_layered_window(hwnd, view_of(surface.get()), 128);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string out = argc > 1 ? argv[1] : "windemo.png";
  HeadlessConfig config;
  config.monitors = {MonitorConfig{Rect{0, 0, 640, 400}, Rect{0, 0, 640, 370}}};
  config.desktop_color = 0xFF2B4F3A;
  HeadlessDesktop desk(config);

  register_class(WndClass{0, &front_proc, load_cursor(IDC_ARROW), u"WinDemoFront"});
  register_class(WndClass{0, &def_window_proc, load_cursor(IDC_ARROW), u"WinDemoBack"});
  const Hwnd back = create_window_ex(WS_EX_LAYERED, u"WinDemoBack", u"Back", WS_POPUP | WS_VISIBLE, 60, 50, 400, 240,
                                     Hwnd{}, 0, nullptr);
  const Hwnd front =
      create_window_ex(0, u"WinDemoFront", u"Front", WS_POPUP | WS_VISIBLE, 220, 170, 360, 180, Hwnd{}, 0, nullptr);
  if (!back || !front) {
    std::fprintf(stderr, "windemo: cannot create the windows\n");
    return 1;
  }
  update_back(back);
  desk.pump_until_idle();
  if (!desk.save_screen_png(out)) {
    std::fprintf(stderr, "windemo: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("%s\n", out.c_str());
  // Font caches live until the process ends; emptying them keeps leak checks quiet.
  cairo_debug_reset_static_data();
  FcFini();
  return 0;
}
