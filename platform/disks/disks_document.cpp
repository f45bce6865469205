#include "platform/disks/disks_document.h"

#include <memory>
#include <sstream>

namespace vq::disks {

namespace {

// The numbers the document uses for states that are always the same here.
constexpr int kOnline = 1;
constexpr int kHealthy = 1;
constexpr int kStable = 1;
constexpr int kSimple = 10;  // volume and plex type: one extent on one disk
constexpr unsigned kMbrExtended = 0x05, kMbrExtendedLba = 0x0F;
// MBR types the system's own file systems use.
constexpr unsigned kRecognisedMbrTypes[] = {0x01, 0x04, 0x06, 0x07, 0x0B, 0x0C, 0x0E};

Json::UInt64 u64(uint64_t v) { return static_cast<Json::UInt64>(v); }

std::string letter_text(char letter) { return letter ? std::string(1, letter) : std::string(); }

std::string plex_id(const Volume& volume) { return guid_from_seed("plex:" + volume.id); }

// The MBR signature "1a2b3c4d" as the first group of a GUID.
std::string mbr_disk_guid(const std::string& signature) {
  std::string text = signature;
  while (text.size() < 8)
    text.insert(text.begin(), '0');
  return braced_guid(text + "-0000-0000-0000-000000000000");
}

void add_partition_keys(Json::Value& e, const device::PartitionDetails& p, const Disk& disk) {
  const bool gpt = disk.table_type == "gpt";
  e["partitionStyle"] = gpt ? 2 : 1;
  e["partitionFlags"] = 0u;
  e["partitionNumber"] = static_cast<Json::UInt>(p.number);
  e["partitionOffset"] = u64(p.offset);
  e["partitionSize"] = u64(p.length);
  e["partitionTypeName"] = gpt ? "GPT" : "MBR";
  if (gpt) {
    e["partitionGPTType"] = braced_guid(p.type_guid);
    e["partitionGPTId"] = braced_guid(p.uuid);
    e["partitionGPTDeviceName"] = "Volume" + braced_guid(p.uuid);
    e["partitionGPTAttributes"] = u64(p.attributes);
    e["partitionGPTName"] = p.name;
    return;
  }
  e["partitionMBRType"] = static_cast<int>(p.mbr_type);
  int readable = 1;  // a logical partition
  if (p.extended || p.mbr_type == kMbrExtended || p.mbr_type == kMbrExtendedLba)
    readable = 2;
  else if (p.hidden_sectors * disk.sector_size == p.offset)
    readable = 0;  // a primary partition
  e["readablePartitionMBRType"] = readable;
  e["partitionMBRBootIndicator"] = p.bootable ? 1 : 0;
  bool recognised = false;
  for (unsigned type : kRecognisedMbrTypes)
    recognised = recognised || p.mbr_type == type;
  e["partitionMBRRecognizePartition"] = recognised ? 1 : 0;
  e["partitionMBRHiddenSectors"] = u64(p.hidden_sectors);
}

// The keys a disk's extent shares with a plex's.
Json::Value extent_core(const Disk& disk, const DiskExtent& x, const Machine& machine) {
  Json::Value e(Json::objectValue);
  const Volume* volume = x.volume >= 0 ? &machine.volumes[x.volume] : nullptr;
  e["diskId"] = disk.id;
  e["type"] = x.type;
  e["offset"] = u64(x.offset);
  e["size"] = u64(x.length);
  e["volumeId"] = volume ? volume->id : kZeroGuid;
  e["plexId"] = volume ? plex_id(*volume) : kZeroGuid;
  e["memberIdx"] = u64(0);
  return e;
}

Json::Value disk_object(const Disk& disk, const Machine& machine) {
  Json::Value d(Json::objectValue);
  d["id"] = disk.id;
  d["status"] = kOnline;
  d["reserveMode"] = 0;
  d["health"] = kHealthy;
  d["deviceType"] = static_cast<Json::UInt>(disk.device_type);
  d["mediaType"] = static_cast<Json::UInt>(disk.media_type);
  d["size"] = u64(disk.size);
  d["bytesPerSector"] = static_cast<Json::UInt>(disk.sector_size);
  d["sectorsPerTrack"] = 0u;
  d["tracksPerCylinder"] = 0u;
  d["flags"] = 0u;
  d["busType"] = disk.bus;
  d["partitionStyle"] = disk.table_type == "gpt" ? 2 : disk.table_type == "dos" ? 1 : 0;
  d["diskGUID"] = disk.table_type == "gpt"   ? braced_guid(disk.table_id)
                  : disk.table_type == "dos" ? mbr_disk_guid(disk.table_id)
                                             : std::string(kZeroGuid);
  d["diskAddress"] = disk.address;
  d["name"] = disk.number >= 0 ? "\\\\?\\PhysicalDrive" + std::to_string(disk.number) : disk.device;
  d["friendlyName"] = disk.friendly_name;
  d["adaptorName"] = "";
  d["devicePath"] = disk.device;
  Json::Value extents(Json::arrayValue);
  for (const DiskExtent& x : disk.extents) {
    Json::Value e = extent_core(disk, x, machine);
    e["isInExtendContainer"] = x.in_extended_container ? 1 : 0;
    e["driveLetter"] = letter_text(x.volume >= 0 ? machine.volumes[x.volume].letter : '\0');
    if (x.partition)
      add_partition_keys(e, *x.partition, disk);
    extents.append(e);
  }
  d["extents"] = extents;
  Json::Value pack(Json::objectValue);
  pack["packId"] = guid_from_seed("pack:" + disk.id);
  pack["packName"] = "";
  pack["packStatus"] = kOnline;
  pack["packFlags"] = 0u;
  d["pack"] = pack;
  return d;
}

Json::Value volume_object(const Volume& volume, const Machine& machine) {
  const Disk& disk = machine.disks[volume.disk];
  Json::Value v(Json::objectValue);
  v["id"] = volume.id;
  v["guid"] = "\\\\?\\Volume" + volume.id + "\\";
  v["type"] = kSimple;
  v["status"] = kOnline;
  v["health"] = kHealthy;
  v["transitionState"] = kStable;
  v["size"] = u64(volume.length);
  v["flags"] = volume.boot ? kVolumeFlagBoot : 0u;
  v["recommendedFileSystemType"] = 0;
  v["name"] = volume.bitlocker && !volume.unlocked ? volume.bitlocker_device : volume.device;
  v["fsType"] = file_system_type_number(volume.fs);
  v["fsVolumeId"] = volume.recognised() ? volume.id : kZeroGuid;
  v["fsFlags"] = 0u;
  v["fsTotalAllocationUnits"] = u64(volume.fs.total_units);
  v["fsAvailableAllocationUnits"] = u64(volume.fs.free_units);
  v["fsAllocationUnitSize"] = static_cast<Json::UInt>(volume.fs.unit_size);
  v["fsLabel"] = volume.fs.label;
  // One character; U+0000 stands for none.
  v["driveLetter"] = std::string(1, volume.letter);
  Json::Value plex(Json::objectValue);
  plex["id"] = plex_id(volume);
  plex["type"] = kSimple;
  plex["status"] = kOnline;
  plex["health"] = kHealthy;
  plex["transitionState"] = kStable;
  plex["size"] = u64(volume.length);
  plex["stripeSize"] = 0u;
  plex["numberOfMembers"] = 1u;
  Json::Value extents(Json::arrayValue);
  for (const DiskExtent& x : disk.extents) {
    if (x.volume >= 0 && &machine.volumes[x.volume] == &volume)
      extents.append(extent_core(disk, x, machine));
  }
  plex["extents"] = extents;
  v["plex"] = Json::Value(Json::arrayValue);
  v["plex"].append(plex);
  return v;
}

}  // namespace

int file_system_type_number(const FileSystemInfo& fs) {
  if (fs.type == "vfat")
    return fs.version == "FAT32" ? 3 : 2;
  if (fs.type == "ntfs" || fs.type == "ntfs3")
    return 4;
  if (fs.type == "iso9660")
    return 5;
  if (fs.type == "udf")
    return 6;
  if (fs.type == "exfat")
    return 7;
  if (fs.type == "ReFS" || fs.type == "refs")
    return 9;
  return 0;
}

Json::Value disks_document(const Machine& machine) {
  Json::Value root(Json::objectValue);
  Json::Value disks(Json::arrayValue), volumes(Json::arrayValue);
  for (const Disk& disk : machine.disks)
    disks.append(disk_object(disk, machine));
  // A pack's volumes follow its disks: the volumes in the order of their
  // disks, then of their places.
  for (size_t d = 0; d < machine.disks.size(); ++d) {
    for (const Volume& volume : machine.volumes) {
      if (volume.disk == static_cast<int>(d))
        volumes.append(volume_object(volume, machine));
    }
  }
  root["disks"] = disks;
  root["volumes"] = volumes;
  return root;
}

std::string disks_document_text(const Machine& machine) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, disks_document(machine));
}

}  // namespace vq::disks
