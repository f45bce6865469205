#include "pagehost/qtengine/plain_x_window_test_support.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

#include "platform/window/x11/xtest_input.h"

namespace pagehost::testing {

namespace {

Display* AsDisplay(void* display) { return static_cast<Display*>(display); }

}  // namespace

PlainXWindow::PlainXWindow(const std::string& display, int width, int height) : width_(width), height_(height) {
  Display* x = XOpenDisplay(display.c_str());
  if (!x)
    return;
  display_ = x;
  const int screen = DefaultScreen(x);
  window_ = XCreateSimpleWindow(x, RootWindow(x, screen), 0, 0, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), 0, BlackPixel(x, screen), BlackPixel(x, screen));
  XMapWindow(x, window_);
  XSync(x, False);
}

PlainXWindow::~PlainXWindow() {
  if (!display_)
    return;
  if (window_)
    XDestroyWindow(AsDisplay(display_), window_);
  XCloseDisplay(AsDisplay(display_));
}

vq::win::Image PlainXWindow::Capture() const {
  vq::win::Image image;
  if (!window_)
    return image;
  XImage* shot = XGetImage(AsDisplay(display_), window_, 0, 0, static_cast<unsigned>(width_),
                           static_cast<unsigned>(height_), AllPlanes, ZPixmap);
  if (!shot)
    return image;
  image.width = width_;
  image.height = height_;
  image.pixels.resize(static_cast<size_t>(width_) * height_);
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x)
      image.pixels[static_cast<size_t>(y) * width_ + x] = 0xFF000000u | (XGetPixel(shot, x, y) & 0xFFFFFFu);
  }
  XDestroyImage(shot);
  return image;
}

bool PlainXWindow::Size(int* width, int* height) const {
  XWindowAttributes attributes{};
  if (!window_ || !XGetWindowAttributes(AsDisplay(display_), window_, &attributes))
    return false;
  *width = attributes.width;
  *height = attributes.height;
  return true;
}

void PlainXWindow::SendDeleteWindow(uint64_t target) const {
  Display* x = AsDisplay(display_);
  if (!x)
    return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, target, False, NoEventMask, &event);
  XSync(x, False);
}

bool PlainXWindow::IsShown(uint64_t target) const {
  XWindowAttributes attributes{};
  return display_ && XGetWindowAttributes(AsDisplay(display_), target, &attributes) &&
         attributes.map_state == IsViewable;
}

int PlainXWindow::CountTopLevelTitled(const std::string& title) const {
  Display* x = AsDisplay(display_);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!x || !XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count))
    return 0;
  int titled = 0;
  for (unsigned i = 0; i < count; ++i) {
    char* name = nullptr;
    if (XFetchName(x, children[i], &name) && name) {
      titled += title == name ? 1 : 0;
      XFree(name);
    }
  }
  if (children)
    XFree(children);
  return titled;
}

bool PressChord(const std::string& display, const std::vector<uint32_t>& held, uint32_t key) {
  std::string why;
  const std::unique_ptr<vq::win::x11::XTestInput> input = vq::win::x11::XTestInput::open(display, &why);
  if (!input)
    return false;
  for (uint32_t vk : held)
    input->key(vk, true);
  input->key(key, true);
  input->key(key, false);
  for (auto vk = held.rbegin(); vk != held.rend(); ++vk)
    input->key(*vk, false);
  return true;
}

}  // namespace pagehost::testing
