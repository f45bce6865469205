#include "mainapp/scancore/trim_utils.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "common/log_writer.h"
#include "common/system_utils.h"
#include "platform/device/device_map.h"
#include "platform/disks/block_devices.h"
#include "platform/disks/discard.h"
#include "platform/process/administrator.h"
#include "platform/text/utf.h"
#include "platform/text/wformat.h"

namespace {

struct TrimSystem {
  std::string mountinfo = "/proc/self/mountinfo";
  std::string systemd_root = "/etc/systemd/system";
  bool root = vq::platform::runs_as_root();
};

std::mutex g_trim_lock;
std::optional<TrimSystem> g_trim_for_testing;

TrimSystem CurrentTrimSystem() {
  std::lock_guard lock(g_trim_lock);
  return g_trim_for_testing.value_or(TrimSystem{});
}

vq::disks::TrimSwitch ReadSwitch(const TrimSystem& system) {
  return vq::disks::read_trim_switch(system.mountinfo, system.systemd_root);
}

}  // namespace

SsdTrimState ReadSsdTrimState() {
  const vq::disks::TrimSwitch trim = ReadSwitch(CurrentTrimSystem());
  SsdTrimState state;
  state.periodic = trim.periodic;
  for (const std::string& mount : trim.online_mounts)
    state.online_mounts.push_back(vq::text::from_utf8(mount));
  return state;
}

bool IsSsdTrimEnabled() { return ReadSwitch(CurrentTrimSystem()).on(); }

bool DisableSsdTrim() {
  const TrimSystem system = CurrentTrimSystem();
  if (ReadSwitch(system).periodic) {
    WriteLog(kLogTrace, u"DisableSsdTrim", __LINE__, u"stopping the periodic TRIM%hs",
             std::string(system.root ? "" : " with the administrator's consent"));
    const int code = vq::disks::stop_periodic_trim(system.root);
    if (code != 0)
      WriteLog(kLogError, u"DisableSsdTrim", __LINE__, u"stopping the periodic TRIM ended with %d", code);
  }
  const vq::disks::TrimSwitch after = ReadSwitch(system);
  if (after.on())
    WriteLog(kLogError, u"DisableSsdTrim", __LINE__, u"TRIM is still on: %hs", vq::disks::describe_trim_switch(after));
  return !after.on();
}

void SetTrimSystemForTesting(std::string mountinfo, std::string systemd_root, bool root) {
  std::lock_guard lock(g_trim_lock);
  if (mountinfo.empty())
    g_trim_for_testing.reset();
  else
    g_trim_for_testing = TrimSystem{std::move(mountinfo), std::move(systemd_root), root};
}

bool IsDeviceTrimEnabled(std::u16string_view device_path) {
  std::string path;
  if (const std::optional<vq::device::DeviceTarget> target = vq::device::resolve_device(device_path))
    path = target->path;
  else if (vq::device::device_key(device_path).empty())
    path = vq::text::to_utf8(device_path);
  return vq::disks::device_accepts_discards(path);
}

std::vector<std::u16string> PhysicalDrivePaths(const std::vector<std::string>& devices) {
  std::vector<std::u16string> paths;
  for (const std::string& device : devices) {
    const int number = GetStorageDeviceNumber(vq::text::from_utf8(device));
    if (number < 0)
      continue;
    std::u16string path = vq::text::wformat(u"\\\\.\\PhysicalDrive%d", number);
    if (std::find(paths.begin(), paths.end(), path) == paths.end())
      paths.push_back(std::move(path));
  }
  return paths;
}

std::vector<std::u16string> EnumPhysicalDrives() {
  std::vector<std::string> devices;
  for (const vq::device::DeviceMapEntry& entry : vq::device::current_device_map()) {
    if (entry.key.size() > 1)
      devices.push_back(entry.target.path);
  }
  for (const std::string& disk : vq::device::whole_disks()) {
    if (!vq::disks::read_block_disk("/sys", disk.substr(disk.rfind('/') + 1)).cdrom)
      devices.push_back(disk);
  }
  return PhysicalDrivePaths(devices);
}

int DisableFsRedirection() { return 1; }

int RevertFsRedirection() { return 1; }
