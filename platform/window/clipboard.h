// The clipboard's text, as UTF-16, and the desktop's selection that a middle
// click pastes (X's PRIMARY, which Windows lacks). Any thread. With a backend
// installed they are the backend's; without one they live in this process.
// Line ends are the desktop's: a line feed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vq::win {

// Nothing when the clipboard holds no text.
std::optional<std::u16string> get_clipboard_text();
bool set_clipboard_text(std::u16string_view text);

// What a program offers while the user has text selected; it withdraws the
// offer when the selection goes (clear_primary_selection does nothing once
// another program has selected something).
std::optional<std::u16string> get_primary_selection_text();
bool set_primary_selection_text(std::u16string_view text);
void clear_primary_selection();

}  // namespace vq::win
