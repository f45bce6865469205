// TRIM and the machine's physical drives, for the warning the main window
// gives once when a drive that accepts TRIM is present and the system sends
// it (platform/disks/discard.h).
//
// The system-wide switch is what Linux has: the periodic fstrim timer and
// file systems mounted with "discard". DisableSsdTrim stops the timer with
// the administrator's consent (pkexec's dialog, unless the program runs as
// root) and reads the switch again; mounts with "discard" are the
// administrator's to change, so they are only reported. Stateless but for
// the test hook; any thread, but DisableSsdTrim waits for the user's answer:
// call it on a worker.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// What sends TRIM now: the periodic timer, and the mount points of the file
// systems mounted with "discard".
struct SsdTrimState {
  bool periodic = false;
  std::vector<std::u16string> online_mounts;
  bool on() const { return periodic || !online_mounts.empty(); }
};
SsdTrimState ReadSsdTrimState();

// True when the system sends TRIM on its own (online or periodically).
bool IsSsdTrimEnabled();
// Stops the periodic TRIM; true when the system sends none any more. What
// still sends it is logged with what an administrator would run.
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

// Tests: where the switch is read (a mount table, the folder of the
// system's unit links) and whether the program counts as root; empty texts
// restore the system's.
void SetTrimSystemForTesting(std::string mountinfo, std::string systemd_root, bool root);

// File-system redirection exists only for 32-bit programs on 64-bit
// Windows; this program has none to switch. Both answer 1.
int DisableFsRedirection();
int RevertFsRedirection();
