#include "platform/disks/block_devices.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/disks/bitlocker_unlock.h"
#include "platform/folders/scoped_temp_folder_test_support.h"

namespace vq::disks {
namespace {

TEST(BlockDevices, TheBusComesFromWhereTheDeviceHangs) {
  struct Case {
    const char* name;
    const char* path;
    int bus;
  };
  const Case cases[] = {
      {"USB stick behind usb-storage's SCSI host",
       "/sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb", kBusUsb},
      {"SATA disk", "/sys/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda", kBusSata},
      {"NVMe", "/sys/devices/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1", kBusNvme},
      {"SD card", "/sys/devices/pci0000:00/0000:00:14.5/mmc_host/mmc0/mmc0:aaaa/block/mmcblk0", kBusSd},
      {"virtio disk", "/sys/devices/pci0000:00/0000:00:02.0/virtio1/block/vda", kBusVirtual},
      {"loop device", "/sys/devices/virtual/block/loop3", kBusFileBackedVirtual},
      {"SAS disk", "/sys/devices/pci0000:00/0000:00:01.0/host2/port-2:0/end_device-2:0/target2:0:0/2:0:0:0/block/sdc",
       kBusSas},
      {"iSCSI disk", "/sys/devices/platform/host3/session1/target3:0:0/3:0:0:1/block/sdd", kBusIscsi},
      {"plain SCSI disk", "/sys/devices/pci0000:00/0000:00:10.0/host1/target1:0:0/1:0:0:0/block/sde", kBusScsi},
      {"RAM disk", "/sys/devices/virtual/block/ram0", kBusUnknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bus_type_of_sysfs_path(c.path), c.bus);
  }
}

// A sysfs tree of one USB disk with a partition an unlocked volume's
// mapping stacks on, as the kernel lays it out.
class FakeSysfs {
 public:
  FakeSysfs() {
    const std::string device = "devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0";
    const std::string disk = device + "/block/sdb";
    write(disk + "/size", "2097152\n");  // 1 GiB in 512-byte units
    write(disk + "/removable", "1\n");
    write(disk + "/ro", "0\n");
    write(disk + "/queue/logical_block_size", "4096\n");
    write(disk + "/queue/discard_max_bytes", "2147450880\n");
    write(device + "/vendor", "Acme    \n");
    write(device + "/model", "Stick 3000      \n");
    write(device + "/type", "0\n");
    link("../../../6:0:0:0", disk + "/device");
    write(disk + "/sdb2/partition", "2\n");
    write(disk + "/sdb2/start", "1050624\n");
    write(disk + "/sdb2/size", "1046528\n");
    write(disk + "/sdb1/partition", "1\n");
    write(disk + "/sdb1/start", "2048\n");
    write(disk + "/sdb1/size", "1048576\n");
    std::filesystem::create_directories(root_ / (disk + "/sdb1/holders/dm-0"));
    write("devices/virtual/block/dm-0/dm/uuid", "CRYPT-BITLK-0a1b2c-vaultiq-bitlk-sdb1\n");
    link("../devices/virtual/block/dm-0", "block/dm-0");
    link("../" + disk, "block/sdb");
  }
  std::string root() const { return root_.path(); }

 private:
  void write(const std::string& relative, const std::string& content) {
    const std::filesystem::path path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << content;
  }
  void link(const std::string& target, const std::string& relative) {
    const std::filesystem::path path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::create_symlink(target, path);
  }
  platform::ScopedTempFolder root_;
};

TEST(BlockDevices, ADiskIsReadFromItsSysfsFolder) {
  FakeSysfs sys;
  const BlockDisk disk = read_block_disk(sys.root(), "sdb");
  EXPECT_EQ(disk.size, 1ull << 30);
  EXPECT_EQ(disk.logical_sector, 4096u);
  EXPECT_TRUE(disk.removable);
  EXPECT_FALSE(disk.read_only);
  EXPECT_FALSE(disk.cdrom);
  EXPECT_EQ(disk.bus, kBusUsb);
  EXPECT_EQ(disk.vendor, "Acme");
  EXPECT_EQ(disk.model, "Stick 3000");
  EXPECT_EQ(disk.address, "6:0:0:0");
  EXPECT_EQ(disk.discard_max_bytes, 2147450880u);
  ASSERT_EQ(disk.partitions.size(), 2u);  // in disk order, whatever the folder order
  EXPECT_EQ(disk.partitions[0].name, "sdb1");
  EXPECT_EQ(disk.partitions[0].number, 1);
  EXPECT_EQ(disk.partitions[0].offset, 1u << 20);  // sysfs counts 512-byte units even on 4096-byte sectors
  EXPECT_EQ(disk.partitions[0].length, 512u << 20);
  EXPECT_EQ(disk.partitions[0].holders, std::vector<std::string>{"dm-0"});
  EXPECT_EQ(disk.partitions[1].name, "sdb2");
  EXPECT_TRUE(disk.partitions[1].holders.empty());
  EXPECT_EQ(device_mapper_uuid(sys.root(), "dm-0"), "CRYPT-BITLK-0a1b2c-vaultiq-bitlk-sdb1");
  EXPECT_EQ(device_mapper_uuid(sys.root(), "sdb"), "");
  // What decides whether the volume on sdb1 is unlocked.
  EXPECT_EQ(bitlocker_mapping_among(sys.root(), disk.partitions[0].holders), "dm-0");
  EXPECT_EQ(bitlocker_mapping_among(sys.root(), {"sdb"}), "");
}

TEST(BlockDevices, ADiskSysfsDoesNotKnowHasItsNameAlone) {
  FakeSysfs sys;
  const BlockDisk disk = read_block_disk(sys.root(), "sdq");
  EXPECT_EQ(disk.name, "sdq");
  EXPECT_EQ(disk.size, 0u);
  EXPECT_TRUE(disk.partitions.empty());
}

}  // namespace
}  // namespace vq::disks
