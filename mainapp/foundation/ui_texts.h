// The texts of the user's language that the parts below the windows name
// things with: the scan core's volume and file-category names. The windowed
// program hands over its language table's lookup at start-up; until then,
// and in a program without windows (scanpipe), every text is empty, as an
// unknown key's is. Set before the task queues start; any thread may look
// up, within what the lookup itself allows.
#pragma once

#include <string>

using UiTextLookup = std::u16string (*)(const char16_t* key);

// Null puts the empty texts back.
void SetUiTextLookup(UiTextLookup lookup);
// The text of `key`; empty for a null key, an unknown one, or no lookup.
std::u16string GetUiText(const char16_t* key);
