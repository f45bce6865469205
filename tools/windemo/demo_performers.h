// Script performers: injection on the headless desktop, XTest on an X display.
#pragma once

#include <memory>
#include <string>

#include "demo_script.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/x11/x11_desktop.h"

namespace vq::windemo {

std::unique_ptr<Performer> headless_performer(win::HeadlessDesktop& desk);
// Null with a reason when the display has no XTest.
std::unique_ptr<Performer> xtest_performer(win::x11::X11Desktop& desk, std::string* why);

}  // namespace vq::windemo
