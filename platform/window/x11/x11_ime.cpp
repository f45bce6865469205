#include "platform/window/x11/x11_ime.h"

#include <X11/Xutil.h>

#include <vector>

namespace vq::win::x11 {
namespace {

// Over-the-spot first (the candidate window follows the caret), then the
// input method's own window, then none.
XIMStyle pick_style(XIM im) {
  XIMStyles* styles = nullptr;
  if (XGetIMValues(im, XNQueryInputStyle, &styles, nullptr) != nullptr || styles == nullptr)
    return 0;
  const XIMStyle preferred[] = {XIMPreeditPosition | XIMStatusNothing, XIMPreeditNothing | XIMStatusNothing,
                                XIMPreeditNone | XIMStatusNone};
  XIMStyle chosen = 0;
  for (XIMStyle want : preferred) {
    for (unsigned short i = 0; i < styles->count_styles && chosen == 0; ++i) {
      if (styles->supported_styles[i] == want)
        chosen = want;
    }
    if (chosen != 0)
      break;
  }
  XFree(styles);
  return chosen;
}

}  // namespace

InputMethod::InputMethod(Display* display) : display_(display) {
  if (!XSupportsLocale())
    return;
  XSetLocaleModifiers("");
  im_ = XOpenIM(display, nullptr, nullptr, nullptr);
  if (im_ == nullptr) {
    XSetLocaleModifiers("@im=none");
    im_ = XOpenIM(display, nullptr, nullptr, nullptr);
  }
  if (im_ == nullptr)
    return;
  style_ = pick_style(im_);
  if (style_ == 0) {
    XCloseIM(im_);
    im_ = nullptr;
  }
}

InputMethod::~InputMethod() {
  if (im_ != nullptr)
    XCloseIM(im_);
}

XIC InputMethod::create_context(Window window) {
  if (im_ == nullptr)
    return nullptr;
  if (style_ & XIMPreeditPosition) {
    XPoint spot{0, 0};
    XVaNestedList preedit = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
    XIC ic = XCreateIC(im_, XNInputStyle, style_, XNClientWindow, window, XNFocusWindow, window, XNPreeditAttributes,
                       preedit, nullptr);
    XFree(preedit);
    return ic;
  }
  return XCreateIC(im_, XNInputStyle, style_, XNClientWindow, window, XNFocusWindow, window, nullptr);
}

void InputMethod::destroy_context(XIC context) {
  if (context != nullptr)
    XDestroyIC(context);
}

void InputMethod::set_spot(XIC context, Point client) {
  if (context == nullptr || !(style_ & XIMPreeditPosition))
    return;
  XPoint spot{static_cast<short>(client.x), static_cast<short>(client.y)};
  XVaNestedList preedit = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
  XSetICValues(context, XNPreeditAttributes, preedit, nullptr);
  XFree(preedit);
}

void InputMethod::set_focus(XIC context, bool focused) {
  if (context == nullptr)
    return;
  if (focused)
    XSetICFocus(context);
  else
    XUnsetICFocus(context);
}

std::string InputMethod::lookup(XIC context, XKeyEvent* key, KeySym* keysym) {
  *keysym = NoSymbol;
  std::vector<char> buffer(64);
  if (context == nullptr) {
    const int n = XLookupString(key, buffer.data(), static_cast<int>(buffer.size()), keysym, nullptr);
    // Latin-1 without an input method; as UTF-8.
    std::string out;
    for (int i = 0; i < n; ++i) {
      const auto c = static_cast<unsigned char>(buffer[static_cast<size_t>(i)]);
      if (c < 0x80) {
        out.push_back(static_cast<char>(c));
      } else {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      }
    }
    return out;
  }
  Status status = 0;
  int n = Xutf8LookupString(context, key, buffer.data(), static_cast<int>(buffer.size()), keysym, &status);
  if (status == XBufferOverflow) {
    buffer.resize(static_cast<size_t>(n) + 1);
    n = Xutf8LookupString(context, key, buffer.data(), static_cast<int>(buffer.size()), keysym, &status);
  }
  if (status != XLookupChars && status != XLookupBoth)
    return {};
  return std::string(buffer.data(), static_cast<size_t>(n));
}

}  // namespace vq::win::x11
