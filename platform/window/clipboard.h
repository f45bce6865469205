// The clipboard's text, as UTF-16. Any thread. With a backend installed it is
// the backend's clipboard; without one it lives in this process.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vq::win {

// Nothing when the clipboard holds no text.
std::optional<std::u16string> get_clipboard_text();
bool set_clipboard_text(std::u16string_view text);

}  // namespace vq::win
