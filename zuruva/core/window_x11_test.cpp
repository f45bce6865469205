// Framework windows on an X display: a layout larger than the work area at
// a high DPI opens inside the work area, reachable whole, and the window
// manager sees the window's title from its layout.
#include <gtest/gtest.h>

#include "platform/text/utf.h"
#include "zuruva/core/lang_table.h"
#include "zuruva/testing/x11_skin_test.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace zuruva::testing {
namespace {

using namespace vq::win;

// 1024 x 800 at 192 dpi with panels of 30 pixels above and below.
class WindowX11Test : public X11SkinTest {
 protected:
  vq::win::x11::XvfbServer::Options server_options() override { return {1024, 800, {}}; }
  void prepare_server(Display* peer) override {
    const ::Window root = DefaultRootWindow(peer);
    const std::string resources = "Xft.dpi:\t192\n";
    XChangeProperty(peer, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
    const long desktop = 0;
    const long work[4] = {0, 30, 1024, 740};
    XChangeProperty(peer, root, XInternAtom(peer, "_NET_CURRENT_DESKTOP", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&desktop), 1);
    XChangeProperty(peer, root, XInternAtom(peer, "_NET_WORKAREA", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(work), 4);
  }

  // The window at (20, 20) as the program asks, shown.
  Hwnd Create(const char16_t* layout) {
    const Rect place{20, 20, 20, 20};
    const Hwnd hwnd = CreateWindowFromXml(u"", layout, &sink_, Hwnd{}, u"", WS_POPUP, 0, &place);
    if (hwnd)
      show_window(hwnd, SW_SHOW);
    pump();
    return hwnd;
  }

  RecordingSink sink_;
};

TEST_F(WindowX11Test, ALayoutLargerThanTheWorkAreaOpensInsideIt) {
  struct Case {
    const char* name;
    const char16_t* layout;
    Rect expected;
  } cases[] = {
      // 640 x 560 design pixels are 1280 x 1120 at 200 %.
      {"too large",
       u"<Window size='640,560' mininfo='640,560' shadowattached='0'><Box bkcolor='tc_white'/></Window>",
       {0, 30, 1024, 770}},
      {"fits and stays put",
       u"<Window size='200,100' shadowattached='0'><Box bkcolor='tc_white'/></Window>",
       {20, 20, 420, 220}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Hwnd hwnd = Create(c.layout);
    ASSERT_TRUE(hwnd);
    ASSERT_EQ(WindowOf(hwnd)->GetDpiScale(), 200);
    Rect r;
    get_window_rect(hwnd, &r);
    EXPECT_EQ(r, c.expected);
    const XWindowAttributes a = attributes(xid(hwnd));
    EXPECT_EQ((Rect{a.x, a.y, a.x + a.width, a.y + a.height}), c.expected) << "as the server has it";
    XSizeHints hints{};
    long supplied = 0;
    if (XGetWMNormalHints(peer_, xid(hwnd), &hints, &supplied) && (hints.flags & PMinSize) != 0) {
      EXPECT_LE(hints.min_width, 1024) << "the window manager may shrink it to the screen";
      EXPECT_LE(hints.min_height, 740);
    }
    destroy_window(hwnd);
    pump();
  }
}

TEST_F(WindowX11Test, TheWindowManagerSeesTheTitleOfTheLayout) {
  const Hwnd hwnd = Create(u"<Window size='200,100' textid='STRID_APP_TITLE'><Box bkcolor='tc_white'/></Window>");
  ASSERT_TRUE(hwnd);
  const std::u16string title = GetLangText(u"STRID_APP_TITLE");
  ASSERT_FALSE(title.empty());
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(peer_, xid(hwnd), atom("_NET_WM_NAME"), 0, 1024, False, atom("UTF8_STRING"), &type,
                               &format, &count, &after, &data),
            Success);
  const std::string name = data != nullptr ? std::string(reinterpret_cast<const char*>(data), count) : "";
  if (data != nullptr)
    XFree(data);
  EXPECT_EQ(name, vq::text::to_utf8(title));
}

}  // namespace
}  // namespace zuruva::testing
