#include "install/machineid/hardware_texts.h"

#include <gtest/gtest.h>

namespace {

CpuIdentity Intel() {
  return {true, "GenuineIntel", 0x906ea, 0x178bfbff, "       Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz"};
}

DiskFacts Disk(const char* name, DiskBus bus, const char* serial, const char* vendor = "", const char* model = "",
               bool removable = false) {
  return {name, serial, vendor, model, removable, bus};
}

AdapterFacts Adapter(const char* name, std::optional<MacAddress> permanent, bool wireless = false, bool pci = true,
                     std::optional<MacAddress> current = std::nullopt) {
  return {name, permanent, current, true, wireless, pci};
}

constexpr MacAddress kA{0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC};
constexpr MacAddress kB{0x00, 0x11, 0x22, 0x00, 0x00, 0x01};
constexpr MacAddress kC{0x02, 0x00, 0x00, 0x00, 0x00, 0x09};
constexpr MacAddress kZero{};

TEST(HardwareTextsTest, ProcessorTexts) {
  EXPECT_EQ(MidProcessorText(Intel()), "GenuineIntel:178bfbff");
  EXPECT_EQ(M2ProcessorText(Intel()), "GenuineIntel,906ea,Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz");
  CpuIdentity misspelt = Intel();
  misspelt.vendor = "GenuineIotel";
  misspelt.features = 0x1f;
  misspelt.brand.clear();
  EXPECT_EQ(MidProcessorText(misspelt), "GenuineIntel:0000001f");
  EXPECT_EQ(M2ProcessorText(misspelt), "GenuineIntel,906ea,");
  CpuIdentity long_brand = Intel();
  long_brand.brand.assign(200, 'x');
  EXPECT_EQ(M2ProcessorText(long_brand).size(), kMaxM2ProcessorText);
  EXPECT_EQ(MidProcessorText(CpuIdentity{}), "");
  EXPECT_EQ(M2ProcessorText(CpuIdentity{}), "");
}

TEST(HardwareTextsTest, DiskTexts) {
  struct Case {
    const char* name;
    std::vector<DiskFacts> disks;
    std::string mid;
    std::string m2;
  };
  // "S39ZNB0K123456" and six blanks as hex digits.
  const std::string hex40 = "5333395a4e42304b313233343536202020202020";
  const Case cases[] = {
      {"an ATA disk gives serial and model",
       {Disk("sda", DiskBus::kAta, "  S3Z9NB0K123456  ", "ATA", "Samsung SSD 860 ")},
       "  S3Z9NB0K123456",
       "S3Z9NB0K123456Samsung SSD 860"},
      {"an NVMe disk gives serial, vendor and model",
       {Disk("nvme0n1", DiskBus::kNvme, "S4EWNX0N", "", "Samsung SSD 970")},
       "S4EWNX0N",
       "S4EWNX0NSamsung SSD 970"},
      {"USB and virtual disks never count for m2",
       {Disk("sda", DiskBus::kUsb, "USBSERIAL1"), Disk("vda", DiskBus::kVirtual, "VIRTSERIAL")},
       "USBSERIAL1",
       ""},
      {"SCSI, SAS and removable disks are passed over",
       {Disk("sda", DiskBus::kScsi, "SCSI0001"), Disk("sdb", DiskBus::kSas, "SAS00001"),
        Disk("sdc", DiskBus::kOther, "REMOVABLE", "", "", true), Disk("sdd", DiskBus::kOther, "FIXED001", "V ", "M")},
       "SCSI0001",
       "FIXED001V M"},
      {"the mid prefers an ATA disk over the first disk",
       {Disk("nvme0n1", DiskBus::kNvme, "NVME0001"), Disk("sda", DiskBus::kAta, "ATA00001")},
       "ATA00001",
       "NVME0001"},
      {"the first disk counts for the mid even without a serial",
       {Disk("nvme0n1", DiskBus::kNvme, ""), Disk("nvme1n1", DiskBus::kNvme, "NVME0002")},
       "",
       "NVME0002"},
      {"serials shorter than 4 or longer than 40 are ignored",
       {Disk("nvme0n1", DiskBus::kNvme, "abc"), Disk("nvme1n1", DiskBus::kNvme, std::string(41, 'x').c_str()),
        Disk("nvme2n1", DiskBus::kNvme, "abcd")},
       "abc",
       "abcd"},
      {"40 hex digits stand for 20 bytes",
       {Disk("nvme0n1", DiskBus::kNvme, hex40.c_str(), "", "M")},
       hex40,
       "S39ZNB0K123456M"},
      {"no disks", {}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MidDiskSerial(c.disks), c.mid);
    EXPECT_EQ(M2DiskText(c.disks), c.m2);
  }
}

TEST(HardwareTextsTest, AdapterTexts) {
  struct Case {
    const char* name;
    std::vector<AdapterFacts> adapters;
    const char* mid;
    const char* m2;
  };
  const Case cases[] = {
      {"the smaller of two wired addresses",
       {Adapter("eth0", kA), Adapter("eth1", kB)},
       "001122000001",
       "001122000001"},
      {"wireless only when no wired adapter qualifies",
       {Adapter("wlan0", kB, true), Adapter("eth0", kC)},
       "001122000001",
       "020000000009"},
      {"a wireless PCI adapter beats a USB one",
       {Adapter("wlan0", kB, true), Adapter("usb0", kA, false, false)},
       "001122000001",
       "001122000001"},
      {"without permanent addresses the ones in use count",
       {Adapter("eth0", kZero, false, true, kC), Adapter("eth1", std::nullopt, false, true, kA)},
       "020000000009",
       "001122AABBCC"},
      {"a USB adapter counts for the mid only", {Adapter("usb0", kA, false, false)}, "001122AABBCC", ""},
      {"no adapters", {}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MidAdapterText(c.adapters), c.mid);
    EXPECT_EQ(M2AdapterText(c.adapters), c.m2);
  }
}

}  // namespace
