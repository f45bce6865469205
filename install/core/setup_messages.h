// What the installer's and the uninstaller's workers post to their window,
// and the installer's result codes.
//
// A run posts kResultStarted first, any number of progress values and the
// notices below, and exactly one final result, kResultFinished or
// kResultFailed, as its last result; the window closes only on a final one.
#pragma once

#include <cstdint>

#include "platform/window/message_ids.h"

inline constexpr uint32_t WM_SETUP_PROGRESS = 2024;  // lParam: percent, 0-100
inline constexpr uint32_t WM_SETUP_RESULT = 2025;    // lParam: a result code

inline constexpr int kResultStarted = 0;
inline constexpr int kResultFinished = 1;            // final
inline constexpr int kResultFailed = 2;              // final
inline constexpr int kResultItemFailed = 3;          // an archive item could not be unpacked
inline constexpr int kResultFolderFailed = 4;        // the install folder could not be made
inline constexpr int kResultWriteFailed = 5;         // a file could not be written
inline constexpr int kResultUninstallKeyFailed = 6;  // the installation goes on
inline constexpr int kResultAppPathsFailed = 7;      // the installation goes on
inline constexpr int kResultPayloadMissing = 8;
inline constexpr int kResultPayloadEmpty = 9;  // also: the archive does not open

inline constexpr bool IsFinalSetupResult(int code) { return code == kResultFinished || code == kResultFailed; }
