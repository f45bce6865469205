#include "setup/windows/x11_chooser_test_support.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "platform/window/virtual_keys.h"
#include "platform/window/x11/xtest_input.h"

namespace setup_testing {
namespace {

std::optional<::Window> FindTitledWindow(Display* display, const std::string& title) {
  const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  std::optional<::Window> found;
  XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
  for (unsigned int c = 0; c < count && !found; ++c) {
    XWindowAttributes attributes{};
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* value = nullptr;
    if (XGetWindowAttributes(display, children[c], &attributes) && attributes.map_state == IsViewable &&
        XGetWindowProperty(display, children[c], name, 0, 1024, False, utf8, &type, &format, &items, &left, &value) ==
            Success &&
        value != nullptr && title == std::string(reinterpret_cast<const char*>(value), items))
      found = children[c];
    if (value != nullptr)
      XFree(value);
  }
  if (children != nullptr)
    XFree(children);
  return found;
}

}  // namespace

bool TypeIntoFolderChooser(const std::string& display, const std::string& title, std::u16string_view location) {
  std::string ignored;
  std::unique_ptr<vq::win::x11::XTestInput> input = vq::win::x11::XTestInput::open(display, &ignored);
  if (!input)
    return false;
  std::optional<::Window> chooser;
  for (int i = 0; i < 600 && !chooser; ++i) {
    chooser = FindTitledWindow(input->display(), title);
    if (!chooser)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!chooser)
    return false;
  XSetInputFocus(input->display(), *chooser, RevertToParent, CurrentTime);
  XSync(input->display(), False);
  input->key(vq::win::VK_CONTROL, true);
  input->type(u"l");
  input->key(vq::win::VK_CONTROL, false);
  input->type(location);
  input->key(vq::win::VK_RETURN, true);
  input->key(vq::win::VK_RETURN, false);
  return true;
}

}  // namespace setup_testing
