// TRIM on Linux: whether a disk accepts discards (sysfs), and whether the
// system sends them to file systems' free space on its own: online, for a
// file system mounted with "discard", or now and then, by the periodic
// fstrim timer of systemd. Deleted data on a disk that gets discards may be
// gone for good.
//
// Both are read only: switching them off means remounting file systems and
// changing the system's timers, which needs root and is the administrator's
// choice, so this layer reports what is on and how an administrator would
// switch it off. Stateless; any thread.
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

}  // namespace vq::disks
