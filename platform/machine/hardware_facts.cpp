#include "platform/machine/hardware_facts.h"

#include <algorithm>
#include <charconv>

namespace vq::platform {

namespace {

bool Has(const std::vector<std::string>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// A path piece "ata<digits>": the port of a libata disk.
bool HasAtaPort(std::string_view path) {
  for (size_t at = path.find("/ata"); at != std::string_view::npos; at = path.find("/ata", at + 1)) {
    const size_t digit = at + 4;
    if (digit < path.size() && path[digit] >= '0' && path[digit] <= '9')
      return true;
  }
  return false;
}

}  // namespace

DiskBus ClassifyDisk(const std::vector<std::string>& subsystems, std::string_view device_path,
                     std::string_view id_bus) {
  if (id_bus == "usb" || Has(subsystems, "usb"))
    return DiskBus::kUsb;
  if (id_bus == "ieee1394" || Has(subsystems, "firewire") || Has(subsystems, "ieee1394"))
    return DiskBus::kIeee1394;
  // Disks a hypervisor or the kernel itself makes up (virtio, Xen, loop and
  // mapper devices) identify no machine.
  if (device_path.starts_with("/devices/virtual/") || Has(subsystems, "virtio") || Has(subsystems, "xen") ||
      Has(subsystems, "xen-backend"))
    return DiskBus::kVirtual;
  if (Has(subsystems, "nvme"))
    return DiskBus::kNvme;
  if (Has(subsystems, "mmc"))
    return DiskBus::kMmc;
  if (id_bus == "ata" || HasAtaPort(device_path))
    return DiskBus::kAta;
  if (device_path.find("/end_device-") != std::string_view::npos || Has(subsystems, "sas_end_device"))
    return DiskBus::kSas;
  if (id_bus == "scsi" || Has(subsystems, "scsi"))
    return DiskBus::kScsi;
  return DiskBus::kOther;
}

bool IsPciAdapter(const std::vector<std::string>& subsystems) {
  for (const std::string& subsystem : subsystems) {
    if (subsystem == "virtio" || subsystem.empty())
      continue;
    return subsystem == "pci";
  }
  return false;
}

std::string SerialFromVpdPage(std::span<const uint8_t> page) {
  if (page.size() < 4 || page[1] != 0x80)
    return {};
  const size_t length = std::min<size_t>((size_t(page[2]) << 8) | page[3], page.size() - 4);
  std::string serial(reinterpret_cast<const char*>(page.data() + 4), length);
  // Fields are padded with blanks or NULs; a NUL ends the text.
  serial.resize(std::min(serial.size(), serial.find('\0')));
  return serial;
}

std::string FormatMac(const MacAddress& address) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const uint8_t byte : address) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 15]);
  }
  return text;
}

std::optional<MacAddress> ParseMac(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
    text.remove_suffix(1);
  if (text.size() != 17)
    return std::nullopt;
  MacAddress address{};
  for (size_t i = 0; i < 6; ++i) {
    const char* pair = text.data() + i * 3;
    const auto [end, error] = std::from_chars(pair, pair + 2, address[i], 16);
    if (error != std::errc() || end != pair + 2 || (i < 5 && pair[2] != ':'))
      return std::nullopt;
  }
  return address;
}

}  // namespace vq::platform
