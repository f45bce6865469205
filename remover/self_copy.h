// The uninstaller deletes the folder it lives in, so it first copies itself
// into the user's private temporary folder and runs from there, with the
// crash reporter it loads from its own folder beside it.
//
// Any thread; nothing throws.
#pragma once

#include <string>
#include <vector>

// The copy's name in the temporary folder.
inline constexpr char kRemoverCopyName[] = "Remover";

// When `running` is not already the copy (the name compared ignoring
// case): writes the copy (replacing an older one; mode 0700, written beside
// it and renamed into place), copies the crash reporter beside it the same
// way (an older one goes when `running` has none beside it; one that cannot
// be copied leaves the copy without a reporter) and starts the copy with
// `arguments`. True when the
// copy runs and this process should end; false when the program is the copy
// already, or the copy could not be made or started (it then goes on in
// place).
bool RunFromTemporaryCopy(const std::string& running, const std::string& temp_folder,
                          const std::vector<std::string>& arguments);
