// windemo [--script FILE] [output.png]: two windows, the front one opaque
// and painted through WM_PAINT, the one behind it layered and blended at half
// opacity, on the desktop VQ_WINDOW_BACKEND chooses (headless, or the X
// display), saved as a PNG of the whole screen. With a script it first plays
// the script's input (injected headless, through XTest on X) and prints the
// messages the windows get: the same lines on either desktop.
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "demo_performers.h"
#include "demo_script.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/message_ids.h"
#include "platform/window/paint.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_styles.h"
#include "platform/window/x11/backend_choice.h"
#include "platform/window/x11/x11_desktop.h"

namespace {

using namespace vq::win;

bool g_print_messages = false;
Hwnd g_front;

// The input messages a user causes, one line each.
void print_message(Hwnd hwnd, uint32_t message, WParam wparam, LParam lparam) {
  static const std::map<uint32_t, const char*> kNames{
      {WM_MOUSEMOVE, "WM_MOUSEMOVE"},         {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"}, {WM_LBUTTONUP, "WM_LBUTTONUP"},
      {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"}, {WM_RBUTTONDOWN, "WM_RBUTTONDOWN"}, {WM_RBUTTONUP, "WM_RBUTTONUP"},
      {WM_MBUTTONDOWN, "WM_MBUTTONDOWN"},     {WM_MBUTTONUP, "WM_MBUTTONUP"},     {WM_MOUSEWHEEL, "WM_MOUSEWHEEL"},
      {WM_CONTEXTMENU, "WM_CONTEXTMENU"},     {WM_KEYDOWN, "WM_KEYDOWN"},         {WM_KEYUP, "WM_KEYUP"},
      {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"},       {WM_SYSKEYUP, "WM_SYSKEYUP"},       {WM_CHAR, "WM_CHAR"},
      {WM_SETFOCUS, "WM_SETFOCUS"},           {WM_KILLFOCUS, "WM_KILLFOCUS"},     {WM_ACTIVATE, "WM_ACTIVATE"},
  };
  auto it = kNames.find(message);
  if (!g_print_messages || it == kNames.end())
    return;
  const char* who = hwnd == g_front ? "front" : "back";
  const bool point = message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK;
  if (point || message == WM_CONTEXTMENU) {
    std::printf("%s %s %d,%d\n", who, it->second, get_x_lparam(lparam), get_y_lparam(lparam));
  } else if (message == WM_MOUSEWHEEL) {
    std::printf("%s %s %d\n", who, it->second, get_wheel_delta_wparam(wparam));
  } else if (message == WM_SETFOCUS || message == WM_KILLFOCUS) {
    std::printf("%s %s\n", who, it->second);
  } else {
    std::printf("%s %s 0x%02lx\n", who, it->second, static_cast<unsigned long>(wparam & 0xFFFF));
  }
  std::fflush(stdout);
}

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
  print_message(hwnd, message, wparam, lparam);
  if (message == WM_PAINT) {
    paint_front(hwnd);
    return 0;
  }
  return def_window_proc(hwnd, message, wparam, lparam);
}

LResult back_proc(Hwnd hwnd, uint32_t message, WParam wparam, LParam lparam) {
  print_message(hwnd, message, wparam, lparam);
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

// The desktop the environment chooses; the headless one with the demo's
// screen and a manual clock.
struct Desktop {
  std::unique_ptr<HeadlessDesktop> headless;
  std::unique_ptr<x11::X11Desktop> x11;
  void pump() { headless ? static_cast<void>(headless->pump_until_idle()) : static_cast<void>(x11->pump_until_idle()); }
  bool save_png(const std::string& path) {
    return headless ? headless->save_screen_png(path) : write_png(x11->capture_screen(), true, path);
  }
};

bool open_desktop(Desktop* desk, std::string* error) {
  const std::optional<BackendKind> kind = chosen_backend_kind(error);
  if (!kind)
    return false;
  if (*kind == BackendKind::x11) {
    desk->x11 = x11::X11Desktop::open(x11::X11Config{}, error);
    return desk->x11 != nullptr;
  }
  HeadlessConfig config;
  config.monitors = {MonitorConfig{Rect{0, 0, 640, 400}, Rect{0, 0, 640, 370}}};
  config.desktop_color = 0xFF2B4F3A;
  desk->headless = std::make_unique<HeadlessDesktop>(config);
  return true;
}

bool play_script(Desktop& desk, const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  int bad_line = 0;
  const auto steps = vq::windemo::parse_script(text.str(), &bad_line);
  if (!file || !steps) {
    std::fprintf(stderr, "windemo: cannot read the script %s (line %d)\n", path.c_str(), bad_line);
    return false;
  }
  std::string why;
  std::unique_ptr<vq::windemo::Performer> performer =
      desk.headless ? vq::windemo::headless_performer(*desk.headless) : vq::windemo::xtest_performer(*desk.x11, &why);
  if (!performer) {
    std::fprintf(stderr, "windemo: no synthetic input: %s\n", why.c_str());
    return false;
  }
  g_print_messages = true;
  for (const auto& step : *steps) {
    performer->perform(step);
    performer->settle();
  }
  g_print_messages = false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out = "windemo.png";
  std::string script;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--script" && i + 1 < argc)
      script = argv[++i];
    else
      out = arg;
  }
  Desktop desk;
  std::string error;
  if (!open_desktop(&desk, &error)) {
    std::fprintf(stderr, "windemo: %s\n", error.c_str());
    return 1;
  }
  register_class(WndClass{0, &front_proc, load_cursor(IDC_ARROW), u"WinDemoFront"});
  register_class(WndClass{0, &back_proc, load_cursor(IDC_ARROW), u"WinDemoBack"});
  const Hwnd back = create_window_ex(WS_EX_LAYERED, u"WinDemoBack", u"Back", WS_POPUP | WS_VISIBLE, 60, 50, 400, 240,
                                     Hwnd{}, 0, nullptr);
  const Hwnd front =
      create_window_ex(0, u"WinDemoFront", u"Front", WS_POPUP | WS_VISIBLE, 220, 170, 360, 180, Hwnd{}, 0, nullptr);
  if (!back || !front) {
    std::fprintf(stderr, "windemo: cannot create the windows\n");
    return 1;
  }
  g_front = front;
  update_back(back);
  desk.pump();
  if (!script.empty() && !play_script(desk, script))
    return 1;
  if (!desk.save_png(out)) {
    std::fprintf(stderr, "windemo: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("%s\n", out.c_str());
  // Font caches live until the process ends; emptying them keeps leak checks quiet.
  cairo_debug_reset_static_data();
  FcFini();
  return 0;
}
