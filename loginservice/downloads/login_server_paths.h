// The account service's per-user data folder: "data" in the folder
// "NuvLoginServer" of the roaming application-data folder ($XDG_DATA_HOME,
// platform/folders).
#pragma once

#include <string>
#include <string_view>

// The data folder (created, private, when missing) joined with `relative`
// when one is given; empty when the folder cannot be had.
std::u16string GetLoginServerDataPath(std::u16string_view relative = {});
