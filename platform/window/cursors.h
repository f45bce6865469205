// Cursors: the shared system shapes, the cursor shown now and its position.
// Any thread; the backend shows the shape.
#pragma once

#include <cstdint>

#include "platform/window/win_types.h"

namespace vq::win {

inline constexpr uint32_t IDC_ARROW = 32512;
inline constexpr uint32_t IDC_IBEAM = 32513;
inline constexpr uint32_t IDC_WAIT = 32514;
inline constexpr uint32_t IDC_CROSS = 32515;
inline constexpr uint32_t IDC_UPARROW = 32516;
inline constexpr uint32_t IDC_SIZENWSE = 32642;
inline constexpr uint32_t IDC_SIZENESW = 32643;
inline constexpr uint32_t IDC_SIZEWE = 32644;
inline constexpr uint32_t IDC_SIZENS = 32645;
inline constexpr uint32_t IDC_SIZEALL = 32646;
inline constexpr uint32_t IDC_NO = 32648;
inline constexpr uint32_t IDC_HAND = 32649;

// A shared system cursor, named by its IDC_ id; null is "no cursor".
struct Cursor {
  uint32_t id = 0;
  explicit operator bool() const { return id != 0; }
  friend bool operator==(Cursor, Cursor) = default;
};

// The shared cursor of an IDC_ id; null for an unknown id.
Cursor load_cursor(uint32_t idc);
// Shows `cursor` and returns the one shown before.
Cursor set_cursor(Cursor cursor);
Cursor get_cursor();
// Shared cursors are never freed; kept so callers can release what they saved.
bool destroy_cursor(Cursor cursor);
bool get_cursor_pos(Point* screen);

}  // namespace vq::win
