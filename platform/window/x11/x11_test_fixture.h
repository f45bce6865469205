// Test support: each test gets its own Xvfb, an X11 desktop on it, XTest input
// and a connection of its own to look at the server (a second client).
#pragma once

// GoogleTest before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include "platform/window/window_test_support.h"

#include <X11/Xlib.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/process/missing_tool_test_support.h"
#include "platform/window/window_test_support.h"
#include "platform/window/x11/x11_connection.h"
#include "platform/window/x11/x11_desktop.h"
#include "platform/window/x11/xtest_input.h"
#include "platform/window/x11/xvfb_server.h"

namespace vq::win::x11::testing {

using vq::win::testing::kTestClass;
using vq::win::testing::Recorded;
using vq::win::testing::WindowScript;

class X11Test : public ::testing::Test {
 protected:
  // Before the desktop opens: what the server should hold when it does.
  virtual void prepare_server(Display* /*peer*/) {}
  virtual XvfbServer::Options server_options() { return {}; }
  virtual X11Config desktop_config() { return {}; }

  void SetUp() override {
    std::string why;
    server_ = XvfbServer::start(server_options(), &why);
    if (!server_)
      VQ_SKIP_MISSING_TOOL() << "no X server for this test: " << why;
    peer_ = XOpenDisplay(server_->display().c_str());
    ASSERT_NE(peer_, nullptr);
    guard_display(peer_, [] {});
    prepare_server(peer_);
    XSync(peer_, False);
    X11Config config = desktop_config();
    config.display_name = server_->display();
    desk_ = X11Desktop::open(config, &why);
    ASSERT_TRUE(desk_) << why;
    input_ = XTestInput::open(server_->display(), &why);
    ASSERT_TRUE(input_) << why;
    script_ = std::make_unique<WindowScript>();
  }

  void TearDown() override {
    script_.reset();
    input_.reset();
    desk_.reset();
    if (peer_ != nullptr) {
      forget_display(peer_);
      XCloseDisplay(peer_);
    }
    server_.reset();
  }

  Hwnd make(uint32_t style, uint32_t ex_style, Rect r, Hwnd owner = Hwnd{}, const char16_t* title = u"") {
    return create_window_ex(ex_style, kTestClass, title, style, r.left, r.top, r.width(), r.height(), owner, 0,
                            nullptr);
  }
  void pump() { desk_->pump_until_idle(); }
  Window xid(Hwnd h) const { return static_cast<Window>(desk_->x_window(h)); }

  // Properties as the peer reads them.
  std::vector<long> property(Window w, const char* name) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<long> out;
    if (XGetWindowProperty(peer_, w, XInternAtom(peer_, name, False), 0, 1024, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 32) {
      const auto* v = reinterpret_cast<long*>(data);
      out.assign(v, v + count);
    }
    if (data)
      XFree(data);
    return out;
  }
  Atom atom(const char* name) { return XInternAtom(peer_, name, False); }
  XWindowAttributes attributes(Window w) {
    XWindowAttributes a{};
    XGetWindowAttributes(peer_, w, &a);
    return a;
  }

  std::unique_ptr<XvfbServer> server_;
  Display* peer_ = nullptr;
  std::unique_ptr<X11Desktop> desk_;
  std::unique_ptr<XTestInput> input_;
  std::unique_ptr<WindowScript> script_;
};

}  // namespace vq::win::x11::testing
