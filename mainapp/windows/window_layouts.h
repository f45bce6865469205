// Every window layout of the main program with the control names its code
// looks up there. The skin checks (mainapp/skin/skin_consistency_test.cpp)
// hold each layout to its table in all three languages; a window's table
// sits beside its class, and a new window adds its line to
// window_layouts.cpp.
#pragma once

#include <span>

struct WindowLayout {
  const char16_t* folder;  // "xml/MainWnd"
  const char16_t* file;    // "MainWnd.xml"
  std::span<const char16_t* const> controls;
};

std::span<const WindowLayout> ProductWindowLayouts();
