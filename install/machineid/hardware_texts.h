// The texts the machine identifiers hash, made from the hardware facts by
// the identifiers' own rules. Pure functions; any thread.
//
// mid: processor "vendor:features" (leaf 1 EDX as 8 hex digits), the serial
// of the first ATA disk that reports one, else the first disk's serial
// (trailing blanks removed), and the
// smallest permanent adapter address, else the address in use of the first
// Ethernet adapter.
//
// m2: processor "vendor,signature,brand" (vendor and brand trimmed of
// blanks, signature in hex, at most 127 characters); the first fixed disk
// outside the SCSI, SAS, USB, FireWire and virtual buses that yields a serial
// (an ATA disk gives serial + model; any other a serial of 4-40 characters,
// 40 hex digits read as 20 bytes, followed by vendor + model); the smallest
// wired permanent address among PCI adapters, else the smallest wireless
// one, else the same choice among the addresses in use. An all-zero address
// counts as none.
#pragma once

#include <string>
#include <vector>

#include "install/machineid/hardware_facts.h"

inline constexpr size_t kMaxDisks = 16;
inline constexpr size_t kMaxM2ProcessorText = 127;

std::string MidProcessorText(const CpuIdentity& cpu);
std::string MidDiskSerial(const std::vector<DiskFacts>& disks);
std::string MidAdapterText(const std::vector<AdapterFacts>& adapters);

std::string M2ProcessorText(const CpuIdentity& cpu);
std::string M2DiskText(const std::vector<DiskFacts>& disks);
std::string M2AdapterText(const std::vector<AdapterFacts>& adapters);
