// Framework windows on a private X server (Xvfb; the test is skipped
// without it): the test skin session on the X11 desktop, a user's mouse and
// keys through XTest, and a second client that looks at the screen and at
// the selections as another program would.
#pragma once

// GoogleTest and the framework before Xlib, whose macros (None, Bool,
// Status) would break their headers.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "zuruva/testing/skin_session.h"
#include "zuruva/testing/window_helpers.h"

#include "platform/window/x11/x11_test_fixture.h"

#include <X11/Xutil.h>

namespace zuruva::testing {

class X11SkinTest : public vq::win::x11::testing::X11Test {
 protected:
  void SetUp() override {
    X11Test::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    StartTestSkinOnInstalledDesktop();
    started_ = true;
  }
  void TearDown() override {
    if (started_) {
      for (Hwnd h = vq::win::find_window(kWindowClassName, nullptr); h;
           h = vq::win::find_window(kWindowClassName, nullptr))
        vq::win::destroy_window(h);
      pump();
      StopTestSkinOnInstalledDesktop();
    }
    X11Test::TearDown();
  }

  // A shown window made from layout text, its top-left corner at `at`.
  Hwnd OpenAt(const char16_t* layout, IDispEvent* sink, vq::win::Point at) {
    const vq::win::Rect place{at.x, at.y, at.x, at.y};
    const Hwnd hwnd = CreateWindowFromXml(u"", layout, sink, Hwnd{}, u"test", vq::win::WS_POPUP, 0, &place);
    if (hwnd) {
      vq::win::Rect r;
      vq::win::get_window_rect(hwnd, &r);
      vq::win::move_window(hwnd, at.x, at.y, r.width(), r.height(), true);
      vq::win::show_window(hwnd, vq::win::SW_SHOW);
    }
    pump();
    return hwnd;
  }

  void MoveTo(vq::win::Point screen) {
    input_->move(screen);
    pump();
  }
  void Click(vq::win::Point screen, vq::win::MouseButton button = vq::win::MouseButton::left) {
    input_->move(screen);
    input_->button(button, true);
    input_->button(button, false);
    pump();
  }
  // Presses at `from`, moves to `to` and releases there.
  void Drag(vq::win::Point from, vq::win::Point to) {
    input_->move(from);
    input_->button(vq::win::MouseButton::left, true);
    pump();
    input_->move(to);
    pump();
    input_->button(vq::win::MouseButton::left, false);
    pump();
  }
  void Key(uint32_t vk, uint32_t modifier = 0) {
    if (modifier != 0)
      input_->key(modifier, true);
    input_->key(vk, true);
    input_->key(vk, false);
    if (modifier != 0)
      input_->key(modifier, false);
    pump();
  }

  // The screen's pixel at a point (0xRRGGBB), as another client sees it.
  uint32_t ScreenPixel(vq::win::Point p) {
    XImage* image = XGetImage(peer_, DefaultRootWindow(peer_), p.x, p.y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
      return 0xFFFFFFFF;
    const uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
  }

  // A selection's text as another program reads it (UTF-8), with our side
  // answering meanwhile; nothing when no one owns it or the owner does not
  // answer within a few seconds.
  std::optional<std::string> ReadSelection(const char* selection) {
    const Atom which = XInternAtom(peer_, selection, False);
    if (XGetSelectionOwner(peer_, which) == 0)
      return std::nullopt;
    const ::Window requestor = XCreateSimpleWindow(peer_, DefaultRootWindow(peer_), 0, 0, 1, 1, 0, 0, 0);
    const Atom utf8 = XInternAtom(peer_, "UTF8_STRING", False);
    const Atom property = XInternAtom(peer_, "VQ_TEST_SELECTION", False);
    XConvertSelection(peer_, which, utf8, property, requestor, CurrentTime);
    XFlush(peer_);
    std::optional<std::string> text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    XEvent event;
    bool answered = false;
    while (!answered && std::chrono::steady_clock::now() < deadline) {
      pump();
      answered = XCheckTypedWindowEvent(peer_, requestor, SelectionNotify, &event) != 0;
    }
    EXPECT_TRUE(answered) << "no answer for " << selection << " within 5 s";
    if (answered && event.xselection.property != 0) {
      Atom type = 0;
      int format = 0;
      unsigned long count = 0;
      unsigned long after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(peer_, requestor, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count,
                             &after, &data) == Success &&
          data != nullptr) {
        text.emplace(reinterpret_cast<const char*>(data), count);
      }
      if (data != nullptr)
        XFree(data);
    }
    XDestroyWindow(peer_, requestor);
    return text;
  }

  bool started_ = false;
};

}  // namespace zuruva::testing
