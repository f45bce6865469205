// Writes a whole small file by making a new file beside it and renaming it
// over the old one, so readers see the old text or the new, never a part.
// Any thread; nothing throws.
#pragma once

#include <string>
#include <string_view>

// False when it cannot be written; nothing is left beside the file then.
bool ReplaceFile(const std::string& path, std::string_view text, unsigned mode);
