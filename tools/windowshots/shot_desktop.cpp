#include "tools/windowshots/shot_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "platform/window/headless_compositor.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "zuruva/core/control_base.h"
#include "zuruva/core/window.h"
#include "zuruva/core/window_messages.h"

namespace windowshots {

namespace {

using namespace vq::win;

constexpr uint32_t kDesktopColor = 0x8A96A8;  // a calm blue-grey behind the windows
constexpr int kMargin = 20;                   // room for the shadow around a window

// The root's background as a compositor paints it.
void PaintRoot(Display* d) {
  const Window root = DefaultRootWindow(d);
  Pixmap tile = XCreatePixmap(d, root, 1, 1, static_cast<unsigned>(DefaultDepth(d, DefaultScreen(d))));
  GC gc = XCreateGC(d, tile, 0, nullptr);
  XSetForeground(d, gc, kDesktopColor);
  XFillRectangle(d, tile, gc, 0, 0, 1, 1);
  XFreeGC(d, gc);
  XSetWindowBackgroundPixmap(d, root, tile);
  XClearWindow(d, root);
  XChangeProperty(d, root, XInternAtom(d, "_XROOTPMAP_ID", False), XA_PIXMAP, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&tile), 1);
  XSync(d, False);
}

}  // namespace

std::unique_ptr<ShotDesktop> ShotDesktop::Start(std::string* why) {
  std::unique_ptr<ShotDesktop> shots(new ShotDesktop());
  x11::XvfbServer::Options options;
  options.width = 1280;
  options.height = 900;
  shots->server_ = x11::XvfbServer::start(options, why);
  if (!shots->server_)
    return nullptr;
  Display* peer = XOpenDisplay(shots->server_->display().c_str());
  shots->peer_ = peer;
  if (peer == nullptr) {
    *why = "the X server does not answer";
    return nullptr;
  }
  PaintRoot(peer);
  if (x11::program_exists("xcompmgr")) {
    shots->compositor_ = ::fork();
    if (shots->compositor_ == 0) {
      ::setenv("DISPLAY", shots->server_->display().c_str(), 1);
      ::execlp("xcompmgr", "xcompmgr", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    const Atom cm = XInternAtom(peer, "_NET_WM_CM_S0", False);
    for (int i = 0; i < 500 && XGetSelectionOwner(peer, cm) == None; ++i)
      ::poll(nullptr, 0, 10);
  }
  x11::X11Config config;
  config.display_name = shots->server_->display();
  shots->desktop_ = x11::X11Desktop::open(config, why);
  if (!shots->desktop_)
    return nullptr;
  shots->input_ = x11::XTestInput::open(shots->server_->display(), why);
  if (!shots->input_)
    return nullptr;
  return shots;
}

ShotDesktop::~ShotDesktop() {
  input_.reset();
  desktop_.reset();
  if (compositor_ > 0) {
    ::kill(compositor_, SIGTERM);
    ::waitpid(compositor_, nullptr, 0);
  }
  if (peer_ != nullptr)
    XCloseDisplay(peer_);
}

void ShotDesktop::Settle() {
  for (int i = 0; i < 4; ++i) {
    desktop_->pump_until_idle();
    ::poll(nullptr, 0, 60);
  }
  desktop_->pump_until_idle();
}

void ShotDesktop::Click(Hwnd hwnd, const char16_t* control) {
  auto* window = reinterpret_cast<zuruva::Window*>(get_window_long_ptr(hwnd, GWL_USERDATA));
  const zuruva::ControlBase* found = window != nullptr ? window->FindControl(control) : nullptr;
  if (found == nullptr)
    return;
  const Rect r = found->GetScrolledPos();
  Point at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  client_to_screen(hwnd, &at);
  input_->move(at);
  input_->button(MouseButton::left, true);
  input_->button(MouseButton::left, false);
  Settle();
}

void ShotDesktop::Type(const std::u16string& text) {
  input_->type(text);
  Settle();
}

bool ShotDesktop::Shoot(Hwnd hwnd, const std::string& path) {
  input_->move(Point{1279, 899});  // no hover, no tooltip in the picture
  Settle();
  Rect r;
  if (!get_window_rect(hwnd, &r))
    return false;
  const Image screen = desktop_->capture_screen();
  const int left = std::max(0, r.left - kMargin), top = std::max(0, r.top - kMargin);
  const int right = std::min(screen.width, r.right + kMargin), bottom = std::min(screen.height, r.bottom + kMargin);
  Image cut;
  cut.width = std::max(0, right - left);
  cut.height = std::max(0, bottom - top);
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x)
      cut.pixels.push_back(screen.at(x, y));
  }
  return write_png(cut, true, path);
}

}  // namespace windowshots
