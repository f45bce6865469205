// TRIM and the machine's physical drives, for the warning the main window
// gives once when a drive that accepts TRIM is present and the system sends
// it (platform/disks/discard.h).
//
// The system-wide switch is what Linux has: file systems mounted with
// "discard" and the periodic fstrim timer. Switching them off is the
// administrator's: DisableSsdTrim changes nothing and logs how to do it.
// Stateless; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// True when the system sends TRIM on its own (online or periodically).
bool IsSsdTrimEnabled();
// Always false: logs what is on and what an administrator would run.
bool DisableSsdTrim();
// Whether the drive ("\\.\PhysicalDriveN", "\\.\D:" or a device path)
// accepts TRIM; false for an image or a path that names nothing.
bool IsDeviceTrimEnabled(std::u16string_view device_path);
// "\\.\PhysicalDriveN" of each disk drive present (CD and DVD drives are
// none), N read from the drive itself.
std::vector<std::u16string> EnumPhysicalDrives();
// The same for the given devices (Linux paths): each one's own number, those
// without a number left out, each number once.
std::vector<std::u16string> PhysicalDrivePaths(const std::vector<std::string>& devices);

// File-system redirection exists only for 32-bit programs on 64-bit
// Windows; this program has none to switch. Both answer 1.
int DisableFsRedirection();
int RevertFsRedirection();
