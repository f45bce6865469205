#include "platform/disks/discard.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "platform/device/device_number.h"
#include "platform/disks/mount_table.h"
#include "platform/process/administrator.h"
#include "platform/process/run_process.h"

namespace vq::disks {

uint64_t discard_max_bytes(const std::string& sys_root, const std::string& disk_name) {
  std::ifstream in(sys_root + "/block/" + disk_name + "/queue/discard_max_bytes");
  std::string line;
  std::getline(in, line);
  char* end = nullptr;
  const unsigned long long n = std::strtoull(line.c_str(), &end, 10);
  return line.empty() || end == line.c_str() ? 0 : n;
}

bool device_accepts_discards(const std::string& device) {
  struct stat st {};
  if (device.empty() || ::stat(device.c_str(), &st) != 0 || !S_ISBLK(st.st_mode))
    return false;
  const std::string disk = device::block_disk_name(st.st_rdev);
  return !disk.empty() && discard_max_bytes("/sys", disk) > 0;
}

TrimSwitch read_trim_switch(const std::string& mountinfo, const std::string& systemd_root) {
  TrimSwitch trim;
  struct stat st {};
  trim.periodic = ::stat((systemd_root + "/timers.target.wants/fstrim.timer").c_str(), &st) == 0;
  for (const MountEntry& mount : read_mount_table(mountinfo)) {
    if (has_mount_option(mount.options, "discard"))
      trim.online_mounts.push_back(mount.target);
  }
  return trim;
}

std::string describe_trim_switch(const TrimSwitch& trim) {
  std::string text;
  if (trim.periodic)
    text += "periodic TRIM: as root, systemctl disable --now fstrim.timer";
  for (const std::string& target : trim.online_mounts) {
    if (!text.empty())
      text += "; ";
    text += "online TRIM on ";
    text += target;
    text += ": as root, mount -o remount,nodiscard ";
    text += target;
  }
  return text;
}

int stop_periodic_trim(bool root) {
  const platform::Command command = platform::as_administrator("systemctl", {"disable", "--now", "fstrim.timer"}, root);
  const platform::ProcessOutcome outcome =
      platform::run_process_and_wait(command.program, command.arguments, std::nullopt);
  return outcome.started ? outcome.exit_code : -1;
}

}  // namespace vq::disks
