#include "platform/window/x11/xtest_input.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "platform/window/x11/x11_connection.h"
#include "platform/window/x11/x11_keys.h"

namespace vq::win::x11 {
namespace {

unsigned int button_number(MouseButton b) {
  return b == MouseButton::left ? Button1 : b == MouseButton::middle ? Button2 : Button3;
}

unsigned long keysym_of_char(char32_t c) {
  switch (c) {
    case U'\n':
    case U'\r': return XK_Return;
    case U'\t': return XK_Tab;
    case U'\b': return XK_BackSpace;
    case 0x1B: return XK_Escape;
    default: return c < 0x100 ? c : 0x01000000 | c;
  }
}

}  // namespace

std::unique_ptr<XTestInput> XTestInput::open(const std::string& display, std::string* why) {
  Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) {
    *why = "cannot open display " + display;
    return nullptr;
  }
  guard_display(d, [] {});
  int event_base = 0;
  int error_base = 0;
  int major = 0;
  int minor = 0;
  if (!XTestQueryExtension(d, &event_base, &error_base, &major, &minor)) {
    *why = "the display has no XTest extension";
    forget_display(d);
    XCloseDisplay(d);
    return nullptr;
  }
  std::unique_ptr<XTestInput> input(new XTestInput);
  input->display_ = d;
  return input;
}

XTestInput::~XTestInput() {
  for (const auto& [keysym, keycode] : borrowed_) {
    KeySym none = NoSymbol;
    XChangeKeyboardMapping(display_, static_cast<int>(keycode), 1, &none, 1);
  }
  XSync(display_, False);
  forget_display(display_);
  XCloseDisplay(display_);
}

void XTestInput::move(Point screen) {
  XTestFakeMotionEvent(display_, -1, screen.x, screen.y, CurrentTime);
  XSync(display_, False);
}

void XTestInput::button(MouseButton b, bool down) {
  XTestFakeButtonEvent(display_, button_number(b), down ? True : False, CurrentTime);
  XSync(display_, False);
}

void XTestInput::wheel(int notches) {
  const unsigned int button = notches > 0 ? Button4 : Button5;
  for (int i = 0; i < (notches > 0 ? notches : -notches); ++i) {
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
  }
  XSync(display_, False);
}

void XTestInput::key(uint32_t vk, bool down) {
  bool shift = false;
  const unsigned int keycode = keycode_for(keysym_of(vk), &shift);
  if (keycode == 0)
    return;
  XTestFakeKeyEvent(display_, keycode, down ? True : False, CurrentTime);
  XSync(display_, False);
}

unsigned int XTestInput::keycode_for(unsigned long keysym, bool* shift) {
  *shift = false;
  if (keysym == 0)
    return 0;
  if (auto it = borrowed_.find(keysym); it != borrowed_.end())
    return it->second;
  const KeyCode code = XKeysymToKeycode(display_, keysym);
  if (code != 0) {
    if (XkbKeycodeToKeysym(display_, code, 0, 0) != keysym)
      *shift = XkbKeycodeToKeysym(display_, code, 0, 1) == keysym;
    return code;
  }
  // A keycode the keymap leaves empty takes the character.
  int min = 0;
  int max = 0;
  XDisplayKeycodes(display_, &min, &max);
  int per = 0;
  KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(min), max - min + 1, &per);
  unsigned int spare = 0;
  for (int k = max; k >= min && spare == 0 && map; --k) {
    bool empty = true;
    for (int i = 0; i < per; ++i)
      empty = empty && map[(k - min) * per + i] == NoSymbol;
    bool taken = false;
    for (const auto& [sym, code2] : borrowed_)
      taken = taken || code2 == static_cast<unsigned int>(k);
    if (empty && !taken)
      spare = static_cast<unsigned int>(k);
  }
  if (map)
    XFree(map);
  if (spare == 0)
    return 0;
  KeySym syms[2] = {keysym, keysym};
  XChangeKeyboardMapping(display_, static_cast<int>(spare), 2, syms, 1);
  XSync(display_, False);
  borrowed_[keysym] = spare;
  return spare;
}

void XTestInput::tap(unsigned int keycode, bool shift) {
  const KeyCode shift_code = XKeysymToKeycode(display_, XK_Shift_L);
  if (shift)
    XTestFakeKeyEvent(display_, shift_code, True, CurrentTime);
  XTestFakeKeyEvent(display_, keycode, True, CurrentTime);
  XTestFakeKeyEvent(display_, keycode, False, CurrentTime);
  if (shift)
    XTestFakeKeyEvent(display_, shift_code, False, CurrentTime);
}

void XTestInput::type(std::u16string_view text) {
  std::u32string chars;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    chars.push_back(c);
  }
  // Every keycode is mapped before the first press, so the keymap does not
  // change while the backend reads the presses.
  std::vector<std::pair<unsigned int, bool>> keys;
  for (char32_t c : chars) {
    bool shift = false;
    keys.emplace_back(keycode_for(keysym_of_char(c), &shift), shift);
  }
  for (const auto& [code, shift] : keys) {
    if (code != 0)
      tap(code, shift);
  }
  XSync(display_, False);
}

}  // namespace vq::win::x11
