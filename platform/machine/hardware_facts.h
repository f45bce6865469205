// What the machine identifiers are made of: the processor's identity, the
// whole disks and the network adapters, as plain facts that a hardware
// source reports (the Linux one in linux_hardware.h, or a test's own). The
// identifiers' rules turn them into texts (hardware_texts.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vq::platform {

// CPUID leaves 0, 1 and 0x80000002-0x80000004.
struct CpuIdentity {
  bool available = false;
  std::string vendor;      // 12 characters of leaf 0 (EBX, EDX, ECX)
  uint32_t signature = 0;  // leaf 1 EAX; 0 without leaf 1
  uint32_t features = 0;   // leaf 1 EDX
  std::string brand;       // 48 characters, empty without the extended leaves
};

// The bus a disk hangs on, as the identifiers tell disks apart.
enum class DiskBus { kAta, kNvme, kScsi, kSas, kUsb, kIeee1394, kVirtual, kMmc, kOther };

struct DiskFacts {
  std::string name;    // "sda"
  std::string serial;  // as the device reports it; empty when unknown
  std::string vendor;
  std::string model;
  bool removable = false;
  DiskBus bus = DiskBus::kOther;
};

using MacAddress = std::array<uint8_t, 6>;

struct AdapterFacts {
  std::string name;                     // "eth0"
  std::optional<MacAddress> permanent;  // the burnt-in address, when the driver knows one
  std::optional<MacAddress> current;    // the address in use
  bool ethernet = false;                // an 802.3 (or 802.11 in Ethernet framing) adapter
  bool wireless = false;
  bool pci = false;  // the adapter itself sits on the PCI bus
};

// A source of the facts. The calls may be slow (device requests); each
// returns what it finds, in a stable order, and never fails as a whole.
class HardwareSource {
 public:
  virtual ~HardwareSource() = default;
  virtual CpuIdentity Cpu() = 0;
  // Whole disks in drive order, at most 16.
  virtual std::vector<DiskFacts> Disks() = 0;
  // Physical adapters in name order.
  virtual std::vector<AdapterFacts> Adapters() = 0;
};

// The bus of a disk from the subsystems of its device and its ancestors
// (nearest first), its sysfs device path and the udev property ID_BUS
// (empty when udev has no record).
DiskBus ClassifyDisk(const std::vector<std::string>& subsystems, std::string_view device_path, std::string_view id_bus);

// Whether an adapter is a PCI device: the first bus among its device's
// subsystems, a virtio transport passed over, is "pci".
bool IsPciAdapter(const std::vector<std::string>& subsystems);

// The serial number of a unit-serial-number page (SCSI VPD page 0x80); empty
// for anything else. The page's length is bounded by the bytes given.
std::string SerialFromVpdPage(std::span<const uint8_t> page);

// "%02X" per byte, "001122AABBCC".
std::string FormatMac(const MacAddress& address);
// Six bytes of "00:11:22:aa:bb:cc"; nothing for another text.
std::optional<MacAddress> ParseMac(std::string_view text);

}  // namespace vq::platform
