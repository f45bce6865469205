#include "pagehost/qtengine/plain_x_window_test_support.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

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

namespace {

void SendClientMessage(Display* x, Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  event.xclient.data.l[0] = l0;
  event.xclient.data.l[1] = l1;
  event.xclient.data.l[2] = l2;
  event.xclient.data.l[3] = l3;
  event.xclient.data.l[4] = l4;
  XSendEvent(x, target, False, NoEventMask, &event);
  XFlush(x);
}

void AnswerSelection(Display* x, const XSelectionRequestEvent& request, Atom uri_list, const std::string& data) {
  XEvent answer{};
  answer.xselection.type = SelectionNotify;
  answer.xselection.requestor = request.requestor;
  answer.xselection.selection = request.selection;
  answer.xselection.target = request.target;
  answer.xselection.time = request.time;
  answer.xselection.property = None;
  if (request.target == uri_list) {
    const Atom property = request.property != None ? request.property : request.target;
    XChangeProperty(x, request.requestor, property, uri_list, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    answer.xselection.property = property;
  }
  XSendEvent(x, request.requestor, False, NoEventMask, &answer);
  XFlush(x);
}

}  // namespace

bool DropFiles(const std::string& display, uint64_t target, int x_at, int y_at, const std::vector<std::string>& paths) {
  Display* x = XOpenDisplay(display.c_str());
  if (!x)
    return false;
  const Window source = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
  const auto atom = [&](const char* name) { return XInternAtom(x, name, False); };
  const Atom selection = atom("XdndSelection"), uri_list = atom("text/uri-list"), copy = atom("XdndActionCopy");
  const Atom status = atom("XdndStatus"), finished = atom("XdndFinished");
  std::string data;
  for (const std::string& path : paths)
    data += "file://" + path + "\r\n";
  XSetSelectionOwner(x, selection, source, CurrentTime);
  const long from = static_cast<long>(source);
  SendClientMessage(x, target, atom("XdndEnter"), from, 5L << 24, static_cast<long>(uri_list), 0, 0);
  SendClientMessage(x, target, atom("XdndPosition"), from, 0, (static_cast<long>(x_at) << 16) | y_at, CurrentTime,
                    static_cast<long>(copy));
  bool dropped = false, done = false;
  // Each round waits a little for the target; about ten seconds in all.
  for (int round = 0; round < 1000 && !done; ++round) {
    while (!done && XPending(x)) {
      XEvent event{};
      XNextEvent(x, &event);
      if (event.type == SelectionRequest) {
        AnswerSelection(x, event.xselectionrequest, uri_list, data);
      } else if (event.type == ClientMessage && event.xclient.message_type == status && !dropped) {
        dropped = true;
        SendClientMessage(x, target, atom("XdndDrop"), from, 0, CurrentTime, 0, 0);
      } else if (event.type == ClientMessage && event.xclient.message_type == finished) {
        done = true;
      }
    }
    if (!done)
      usleep(10000);
  }
  XDestroyWindow(x, source);
  XCloseDisplay(x);
  return done;
}

}  // namespace pagehost::testing
