// zuruva_wheel_driver --at X,Y [--notches N] [--interval-us U]
// A user's fast wheel on the X display ($DISPLAY) through XTest: the pointer
// goes to (X, Y) of the screen, then N notches (400) turn towards the user
// (scrolling down), one every U microseconds (2000: a quick flick of the
// wheel, faster than a screen's frames).
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Options {
  int x = -1;
  int y = -1;
  long notches = 400;
  long interval_us = 2000;
};

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    char* end = nullptr;
    if (a == "--at") {
      o.x = static_cast<int>(std::strtol(argv[i + 1], &end, 10));
      if (*end != ',')
        return false;
      o.y = static_cast<int>(std::strtol(end + 1, &end, 10));
    } else if (a == "--notches" || a == "--interval-us") {
      const long v = std::strtol(argv[i + 1], &end, 10);
      if (v < 1 || v > 1000000)
        return false;
      (a == "--notches" ? o.notches : o.interval_us) = v;
    } else {
      return false;
    }
    if (*end != '\0')
      return false;
  }
  return argc % 2 == 1 && o.x >= 0 && o.y >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) {
    std::fprintf(stderr, "usage: zuruva_wheel_driver --at X,Y [--notches N] [--interval-us U]\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  int event_base = 0;
  int error_base = 0;
  int major = 0;
  int minor = 0;
  if (d == nullptr || !XTestQueryExtension(d, &event_base, &error_base, &major, &minor)) {
    std::fprintf(stderr, "zuruva_wheel_driver: no X display with XTest\n");
    return 1;
  }
  XTestFakeMotionEvent(d, -1, o.x, o.y, CurrentTime);
  XSync(d, False);
  usleep(100000);
  constexpr unsigned kWheelDown = 5;
  for (long i = 0; i < o.notches; ++i) {
    XTestFakeButtonEvent(d, kWheelDown, True, CurrentTime);
    XTestFakeButtonEvent(d, kWheelDown, False, CurrentTime);
    XFlush(d);
    usleep(static_cast<useconds_t>(o.interval_us));
  }
  XSync(d, False);
  XCloseDisplay(d);
  return 0;
}
