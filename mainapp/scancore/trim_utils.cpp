#include "mainapp/scancore/trim_utils.h"

#include <algorithm>

#include "common/log_writer.h"
#include "common/system_utils.h"
#include "platform/device/device_map.h"
#include "platform/disks/block_devices.h"
#include "platform/disks/discard.h"
#include "platform/text/utf.h"
#include "platform/text/wformat.h"

bool IsSsdTrimEnabled() { return vq::disks::read_trim_switch().on(); }

bool DisableSsdTrim() {
  const std::string how = vq::disks::describe_trim_switch(vq::disks::read_trim_switch());
  WriteLog(kLogError, u"DisableSsdTrim", __LINE__, u"TRIM is switched by the administrator: %hs",
           how.empty() ? std::string("it is off") : how);
  return false;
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
