// The disks-and-volumes document: the machine (machine_disks.h) as one JSON
// object, written compactly in UTF-8, which the disk model reads back.
//
//   {"disks": [disk...], "volumes": [volume...]}
//
// A disk object has "id", "status", "reserveMode", "health", "deviceType",
// "mediaType", "size", "bytesPerSector", "sectorsPerTrack",
// "tracksPerCylinder", "flags", "busType", "partitionStyle" (0 none, 1 MBR,
// 2 GPT), "diskGUID", "diskAddress", "name" ("\\?\PhysicalDriveN", or the
// device when it has no number), "friendlyName", "adaptorName",
// "devicePath", "extents" and "pack". An extent has "diskId", "type",
// "offset", "size", "volumeId", "plexId", "memberIdx",
// "isInExtendContainer", "driveLetter" and, where a partition starts, that
// partition's keys ("partitionStyle", "partitionFlags", "partitionNumber",
// "partitionOffset", "partitionSize", "partitionTypeName", and the GPT or
// MBR ones). A volume has "id", "guid" ("\\?\Volume{...}\"), "type",
// "status", "health", "transitionState", "size", "flags" (0x2 holds the
// root file system), "recommendedFileSystemType", "name", "fsType",
// "fsVolumeId" (the volume's id when it holds a recognised file system or
// BitLocker, else the all-zero GUID), "fsFlags", "fsTotalAllocationUnits",
// "fsAvailableAllocationUnits", "fsAllocationUnitSize", "fsLabel",
// "driveLetter" (one character, U+0000 for none) and "plex". Unknown
// geometry and properties Linux does not have are written as zeros or empty
// texts. Pure; any thread.
#pragma once

#include <json/json.h>

#include <string>

#include "platform/disks/machine_disks.h"

namespace vq::disks {

Json::Value disks_document(const Machine& machine);
// The document as compact UTF-8 text.
std::string disks_document_text(const Machine& machine);

// The file-system type number of a file system ("vfat" FAT32 3, "ntfs" 4,
// "exfat" 7, ...); 0 for those the numbering has no name for.
int file_system_type_number(const FileSystemInfo& fs);

}  // namespace vq::disks
