// TRIM on Linux: whether a disk accepts discards (sysfs), and whether the
// system sends them to file systems' free space on its own: online, for a
// file system mounted with "discard", or now and then, by the periodic
// fstrim timer of systemd. Deleted data on a disk that gets discards may be
// gone for good.
//
// The periodic one can be stopped, with the administrator's consent (pkexec,
// platform/process/administrator.h): that changes one of the system's
// timers and nothing else. Online discards stay as they are: changing how a
// file system is mounted is left to the administrator, so this layer only
// reports the mounts and how to remount them. Stateless; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vq::disks {

// Whether the disk holding `device` (a disk or partition device, a decrypted
// mapping) accepts discards. False for anything else (an image, a missing
// path).
bool device_accepts_discards(const std::string& device);

// The disk's discard limit under `sys_root` ("/sys"); 0: no discards.
uint64_t discard_max_bytes(const std::string& sys_root, const std::string& disk_name);

struct TrimSwitch {
  bool periodic = false;                   // fstrim.timer is enabled
  std::vector<std::string> online_mounts;  // mount points mounted with "discard"
  bool on() const { return periodic || !online_mounts.empty(); }
};

// What sends discards now. `systemd_root` is the folder of the system's
// unit links ("/etc/systemd/system").
TrimSwitch read_trim_switch(const std::string& mountinfo = "/proc/self/mountinfo",
                            const std::string& systemd_root = "/etc/systemd/system");

// What an administrator would run to switch it off; empty when it is off.
std::string describe_trim_switch(const TrimSwitch& trim);

// Stops the periodic TRIM for good ("systemctl disable --now fstrim.timer"),
// as `root` runs it: itself, or through pkexec, whose dialog waits for the
// user, so call it on a worker. The command's exit code (pkexec's own 126
// and 127 when the administrator refused or could not be asked), or -1
// when it could not be started. Read the switch again for the outcome.
[[nodiscard]] int stop_periodic_trim(bool root);

}  // namespace vq::disks
