#include "install/machineid/hardware_texts.h"

#include <algorithm>

#include "platform/text/hex_digit.h"
#include "platform/text/wformat.h"

namespace {

// Some processors misspell their vendor.
std::string FixedVendor(std::string vendor) {
  if (vendor == "GenuineIotel")
    vendor = "GenuineIntel";
  return vendor;
}

std::string TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos)
    return {};
  const size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string TrimTrailingBlanks(std::string text) {
  const size_t last = text.find_last_not_of(' ');
  text.resize(last == std::string::npos ? 0 : last + 1);
  return text;
}

bool IsZero(const MacAddress& address) {
  return std::all_of(address.begin(), address.end(), [](uint8_t b) { return b == 0; });
}

bool IsHexDigit(char c) { return vq::text::hex_digit_value(c) >= 0; }

std::string HexDecoded(std::string_view hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  bytes.resize(std::min(bytes.size(), bytes.find('\0')));
  return bytes;
}

bool SkippedForM2(const DiskFacts& disk) {
  switch (disk.bus) {
    case DiskBus::kScsi:
    case DiskBus::kSas:
    case DiskBus::kUsb:
    case DiskBus::kIeee1394:
    case DiskBus::kVirtual: return true;
    default: return disk.removable;
  }
}

// The descriptor's serial: 4-40 characters, 40 hex digits standing for 20
// bytes; empty when it does not qualify.
std::string DescriptorSerial(const std::string& serial) {
  if (serial.size() < 4 || serial.size() > 40)
    return {};
  if (serial.size() == 40 && std::all_of(serial.begin(), serial.end(), IsHexDigit))
    return TrimBlanks(HexDecoded(serial));
  return TrimBlanks(serial);
}

std::string ChooseAdapter(const std::vector<AdapterFacts>& adapters, std::optional<MacAddress> AdapterFacts::*address) {
  std::string wired, wireless;
  for (const AdapterFacts& adapter : adapters) {
    const std::optional<MacAddress>& value = adapter.*address;
    if (!adapter.pci || !value || IsZero(*value) || !(adapter.ethernet || adapter.wireless))
      continue;
    std::string& kept = adapter.wireless ? wireless : wired;
    const std::string text = FormatMac(*value);
    if (kept.empty() || text < kept)
      kept = text;
  }
  return wired.empty() ? wireless : wired;
}

}  // namespace

std::string MidProcessorText(const CpuIdentity& cpu) {
  if (!cpu.available)
    return {};
  return vq::text::nformat("%s:%08x", FixedVendor(cpu.vendor), cpu.features);
}

std::string MidDiskSerial(const std::vector<DiskFacts>& disks) {
  // An ATA disk answers the identify request, which is asked first; then the
  // first disk's own descriptor counts, even with an empty serial.
  const size_t count = std::min(disks.size(), kMaxDisks);
  for (size_t i = 0; i < count; ++i) {
    std::string serial = TrimTrailingBlanks(disks[i].serial);
    if (disks[i].bus == DiskBus::kAta && !serial.empty())
      return serial;
  }
  return count == 0 ? std::string() : TrimTrailingBlanks(disks[0].serial);
}

std::string MidAdapterText(const std::vector<AdapterFacts>& adapters) {
  std::string smallest;
  for (const AdapterFacts& adapter : adapters) {
    if (!adapter.permanent || IsZero(*adapter.permanent))
      continue;
    const std::string text = FormatMac(*adapter.permanent);
    if (smallest.empty() || text < smallest)
      smallest = text;
  }
  if (!smallest.empty())
    return smallest;
  for (const AdapterFacts& adapter : adapters) {
    if (adapter.ethernet && adapter.current && !IsZero(*adapter.current))
      return FormatMac(*adapter.current);
  }
  return {};
}

std::string M2ProcessorText(const CpuIdentity& cpu) {
  if (!cpu.available)
    return {};
  std::string text =
      vq::text::nformat("%s,%x,%s", TrimBlanks(FixedVendor(cpu.vendor)), cpu.signature, TrimBlanks(cpu.brand));
  if (text.size() > kMaxM2ProcessorText)
    text.resize(kMaxM2ProcessorText);
  return text;
}

std::string M2DiskText(const std::vector<DiskFacts>& disks) {
  for (size_t i = 0; i < disks.size() && i < kMaxDisks; ++i) {
    const DiskFacts& disk = disks[i];
    if (SkippedForM2(disk))
      continue;
    if (disk.bus == DiskBus::kAta) {
      const std::string serial = TrimBlanks(disk.serial);
      if (!serial.empty())
        return serial + TrimBlanks(disk.model);
    }
    const std::string serial = DescriptorSerial(disk.serial);
    if (!serial.empty())
      return serial + TrimBlanks(disk.vendor + disk.model);
  }
  return {};
}

std::string M2AdapterText(const std::vector<AdapterFacts>& adapters) {
  std::string text = ChooseAdapter(adapters, &AdapterFacts::permanent);
  return text.empty() ? ChooseAdapter(adapters, &AdapterFacts::current) : text;
}
