#include "platform/machine/hardware_facts.h"

#include <gtest/gtest.h>

#include "platform/machine/linux_hardware.h"

namespace vq::platform {
namespace {

// At most this many disks count for an identifier.
constexpr size_t kMaxDisks = 16;

constexpr MacAddress kA{0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC};

TEST(HardwareFactsTest, DiskBusFromTheDeviceAncestry) {
  struct Case {
    const char* name;
    std::vector<std::string> subsystems;
    const char* path;
    const char* id_bus;
    DiskBus bus;
  };
  const Case cases[] = {
      {"SATA through libata",
       {"scsi", "scsi", "scsi", "", "pci", ""},
       "/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda",
       "",
       DiskBus::kAta},
      {"SATA as udev names it", {"scsi", "scsi", "scsi", "pci"}, "/devices/x/block/sda", "ata", DiskBus::kAta},
      {"USB stick",
       {"scsi", "scsi", "scsi", "usb", "usb", "usb", "pci"},
       "/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/host2/target2:0:0/2:0:0:0/block/sdb",
       "",
       DiskBus::kUsb},
      {"NVMe",
       {"nvme", "pci", ""},
       "/devices/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1",
       "",
       DiskBus::kNvme},
      {"virtio", {"virtio", "pci", ""}, "/devices/pci0000:00/0000:00:02.0/virtio1/block/vda", "", DiskBus::kVirtual},
      {"kernel-made", {}, "/devices/virtual/block/loop0", "", DiskBus::kVirtual},
      {"SAS",
       {"scsi", "scsi", "", "scsi", "pci"},
       "/devices/pci0000:00/0000:00:01.0/host0/port-0:0/end_device-0:0/target0:0:0/0:0:0:0/block/sda",
       "",
       DiskBus::kSas},
      {"plain SCSI",
       {"scsi", "scsi", "scsi", "pci"},
       "/devices/pci0000:00/0000:00:10.0/host0/target0:0:0/0:0:0:0/block/sda",
       "",
       DiskBus::kScsi},
      {"SD card",
       {"mmc", "mmc_host", "pci"},
       "/devices/pci0000:00/0000:00:1e.6/mmc_host/mmc0/mmc0:0001/block/mmcblk0",
       "",
       DiskBus::kMmc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ClassifyDisk(c.subsystems, c.path, c.id_bus), c.bus);
  }
  EXPECT_TRUE(IsPciAdapter({"pci", ""}));
  EXPECT_TRUE(IsPciAdapter({"virtio", "pci", ""}));
  EXPECT_FALSE(IsPciAdapter({"usb", "usb", "pci"}));
  EXPECT_FALSE(IsPciAdapter({}));
}

TEST(HardwareFactsTest, SerialFromUnitSerialNumberPage) {
  const uint8_t page[] = {0x00, 0x80, 0x00, 0x0A, ' ', ' ', 'W', 'D', '-', '1', '2', '3', 0, 0};
  EXPECT_EQ(SerialFromVpdPage(page), "  WD-123");
  const uint8_t claims_too_much[] = {0x00, 0x80, 0x01, 0x00, 'A', 'B'};
  EXPECT_EQ(SerialFromVpdPage(claims_too_much), "AB");
  const uint8_t other_page[] = {0x00, 0x83, 0x00, 0x02, 'A', 'B'};
  EXPECT_EQ(SerialFromVpdPage(other_page), "");
  EXPECT_EQ(SerialFromVpdPage(std::span<const uint8_t>(page, 3)), "");
  EXPECT_EQ(ParseMac("00:11:22:aa:bb:cc\n"), kA);
  EXPECT_FALSE(ParseMac("00:11:22:aa:bb"));
  EXPECT_FALSE(ParseMac("00-11-22-aa-bb-cc"));
  EXPECT_EQ(FormatMac(kA), "001122AABBCC");
}

TEST(LinuxHardwareTest, ReadsThisMachineWithinItsBounds) {
  LinuxHardwareSource hardware;
  const CpuIdentity cpu = hardware.Cpu();
  EXPECT_TRUE(cpu.available);
  EXPECT_EQ(cpu.vendor.size(), 12u);
  EXPECT_LE(hardware.Disks().size(), kMaxDisks);
  for (const AdapterFacts& adapter : hardware.Adapters())
    EXPECT_NE(adapter.name, "lo");
}

}  // namespace
}  // namespace vq::platform
