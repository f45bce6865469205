// The machine's own hardware facts on Linux:
//   processor  the CPUID instruction
//   disks      the whole disks of /sys/block (those with a device), in name
//              order; the bus from the device's ancestors through libudev
//              (and udev's ID_BUS where udev keeps a record); the serial from
//              sysfs ("serial", the unit-serial-number page "vpd_pg80"),
//              else a SCSI INQUIRY for that page through SG_IO on the device
//              node (when this user may open it), else udev's ID_SERIAL_SHORT
//   adapters   the network interfaces of /sys/class/net that have a device,
//              in name order; the permanent address through the ethtool
//              request ETHTOOL_GPERMADDR, the address in use from sysfs
// Nothing here needs root; what this user may not read is left empty. Any
// thread; each call reads afresh.
#pragma once

#include "platform/machine/hardware_facts.h"

namespace vq::platform {

class LinuxHardwareSource : public HardwareSource {
 public:
  CpuIdentity Cpu() override;
  std::vector<DiskFacts> Disks() override;
  std::vector<AdapterFacts> Adapters() override;
};

}  // namespace vq::platform
