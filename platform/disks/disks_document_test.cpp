#include "platform/disks/disks_document.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vq::disks {
namespace {

constexpr uint64_t kMiB = 1 << 20;

device::PartitionDetails mbr_entry(int number, uint64_t offset, uint64_t length, unsigned type, uint64_t hidden) {
  device::PartitionDetails p;
  p.number = number;
  p.offset = offset;
  p.length = length;
  p.mbr_type = type;
  p.hidden_sectors = hidden;
  p.extended = type == 0x0F;
  p.logical = number >= 5;
  return p;
}

// Disk 2 (MBR): a lettered primary volume on the root file system, an
// extended container and a logical partition without a file system. An
// unnumbered image (GPT) with a locked BitLocker volume.
Machine sample_machine() {
  Machine m;
  Disk mbr;
  mbr.id = guid_from_seed("disk:a");
  mbr.number = 2;
  mbr.device = "/dev/sdb";
  mbr.size = 64 * kMiB;
  mbr.bus = 7;
  mbr.table_type = "dos";
  mbr.table_id = "1a2b3c4d";
  DiskExtent primary{kExtentData, kMiB, 4 * kMiB, 0, false, mbr_entry(1, kMiB, 4 * kMiB, 0x07, 2048)};
  DiskExtent container_start{kExtentFree, 8 * kMiB, kMiB, -1, true, mbr_entry(2, 8 * kMiB, 16 * kMiB, 0x0F, 16384)};
  DiskExtent logical{kExtentData, 9 * kMiB, 2 * kMiB, 1, true, mbr_entry(5, 9 * kMiB, 2 * kMiB, 0x83, 2048)};
  mbr.extents = {primary, container_start, logical};
  Disk image;
  image.id = guid_from_seed("disk:b");
  image.device = "/imgs/x.img";
  image.size = 32 * kMiB;
  image.table_type = "gpt";
  image.table_id = "59585b5a-5f5e-5d5c-5253-505156575455";
  device::PartitionDetails gpt;
  gpt.number = 1;
  gpt.offset = kMiB;
  gpt.length = 16 * kMiB;
  gpt.type_guid = "ebd0a0a2-b9e5-4433-87c0-68b6b72699c7";
  gpt.uuid = "13121110-1514-1716-1819-1a1b1c1d1e1f";
  gpt.name = "Basic data partition";
  image.extents = {{kExtentData, kMiB, 16 * kMiB, 2, false, gpt}};
  m.disks = {mbr, image};
  Volume lettered;
  lettered.id = guid_from_seed("v0");
  lettered.disk = 0;
  lettered.offset = kMiB;
  lettered.length = 4 * kMiB;
  lettered.device = "/dev/sdb1";
  lettered.fs = {"vfat", "filesystem", "1234-ABCD", "PHOTOS", "FAT32", 8000, 6000, 512};
  lettered.letter = 'D';
  lettered.boot = true;
  Volume raw;
  raw.id = guid_from_seed("v1");
  raw.disk = 0;
  raw.offset = 9 * kMiB;
  raw.length = 2 * kMiB;
  raw.device = "/dev/sdb5";
  Volume locked;
  locked.id = guid_from_seed("v2");
  locked.disk = 1;
  locked.offset = kMiB;
  locked.length = 16 * kMiB;
  locked.bitlocker = true;
  locked.bitlocker_device = "/dev/sdc1";
  locked.fs.type = "BitLocker";
  locked.fs.usage = "crypto";
  m.volumes = {lettered, raw, locked};
  return m;
}

TEST(DisksDocument, DisksWithTheirExtentsAndPartitions) {
  const Machine m = sample_machine();
  const Json::Value doc = disks_document(m);
  ASSERT_TRUE(doc["disks"].isArray());
  const Json::Value& mbr = doc["disks"][0];
  EXPECT_EQ(mbr["id"].asString(), m.disks[0].id);
  EXPECT_EQ(mbr["name"].asString(), "\\\\?\\PhysicalDrive2");
  EXPECT_EQ(mbr["devicePath"].asString(), "/dev/sdb");
  EXPECT_EQ(mbr["busType"].asInt(), 7);
  EXPECT_EQ(mbr["partitionStyle"].asInt(), 1);
  EXPECT_EQ(mbr["diskGUID"].asString(), "{1A2B3C4D-0000-0000-0000-000000000000}");
  EXPECT_EQ(mbr["size"].asUInt64(), 64 * kMiB);
  EXPECT_EQ(mbr["pack"]["packStatus"].asInt(), 1);
  struct Case {
    const char* name;
    int readable_type;
    int in_container;
    const char* letter;
    const char* volume_id;
  };
  const Case cases[] = {
      {"primary", 0, 0, "D", m.volumes[0].id.c_str()},
      {"the extended container's boot record", 2, 1, "", kZeroGuid},
      {"logical", 1, 1, "", m.volumes[1].id.c_str()},
  };
  ASSERT_EQ(mbr["extents"].size(), std::size(cases));
  for (Json::ArrayIndex i = 0; i < mbr["extents"].size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const Json::Value& e = mbr["extents"][i];
    EXPECT_EQ(e["diskId"].asString(), m.disks[0].id);
    EXPECT_EQ(e["readablePartitionMBRType"].asInt(), c.readable_type);
    EXPECT_EQ(e["isInExtendContainer"].asInt(), c.in_container);
    EXPECT_EQ(e["driveLetter"].asString(), c.letter);
    EXPECT_EQ(e["volumeId"].asString(), c.volume_id);
    EXPECT_EQ(e["partitionTypeName"].asString(), "MBR");
    EXPECT_FALSE(e.isMember("partitionGPTType"));
  }
  EXPECT_EQ(mbr["extents"][0]["partitionMBRRecognizePartition"].asInt(), 1);  // 0x07
  EXPECT_EQ(mbr["extents"][2]["partitionMBRRecognizePartition"].asInt(), 0);  // 0x83

  const Json::Value& gpt = doc["disks"][1];
  EXPECT_EQ(gpt["name"].asString(), "/imgs/x.img");  // no number: its device
  EXPECT_EQ(gpt["diskGUID"].asString(), "{59585B5A-5F5E-5D5C-5253-505156575455}");
  const Json::Value& g = gpt["extents"][0];
  EXPECT_EQ(g["partitionStyle"].asInt(), 2);
  EXPECT_EQ(g["partitionTypeName"].asString(), "GPT");
  EXPECT_EQ(g["partitionGPTType"].asString(), "{EBD0A0A2-B9E5-4433-87C0-68B6B72699C7}");
  EXPECT_EQ(g["partitionGPTId"].asString(), "{13121110-1514-1716-1819-1A1B1C1D1E1F}");
  EXPECT_EQ(g["partitionGPTDeviceName"].asString(), "Volume{13121110-1514-1716-1819-1A1B1C1D1E1F}");
  EXPECT_EQ(g["partitionGPTName"].asString(), "Basic data partition");
  EXPECT_FALSE(g.isMember("partitionMBRType"));
}

TEST(DisksDocument, VolumesWithTheirFileSystemsLettersAndPlexes) {
  const Machine m = sample_machine();
  const Json::Value doc = disks_document(m);
  ASSERT_EQ(doc["volumes"].size(), 3u);
  const Json::Value& lettered = doc["volumes"][0];
  EXPECT_EQ(lettered["guid"].asString(), "\\\\?\\Volume" + m.volumes[0].id + "\\");
  EXPECT_EQ(lettered["fsVolumeId"].asString(), m.volumes[0].id);
  EXPECT_EQ(lettered["fsType"].asInt(), 3);  // FAT32
  EXPECT_EQ(lettered["flags"].asUInt(), kVolumeFlagBoot);
  EXPECT_EQ(lettered["fsLabel"].asString(), "PHOTOS");
  EXPECT_EQ(lettered["fsAvailableAllocationUnits"].asUInt64(), 6000u);
  EXPECT_EQ(lettered["fsAllocationUnitSize"].asUInt(), 512u);
  EXPECT_EQ(lettered["driveLetter"].asString(), "D");
  ASSERT_EQ(lettered["plex"].size(), 1u);
  const Json::Value& plex_extent = lettered["plex"][0]["extents"][0];
  EXPECT_EQ(plex_extent["offset"].asUInt64(), kMiB);
  EXPECT_EQ(plex_extent["volumeId"].asString(), m.volumes[0].id);
  EXPECT_EQ(plex_extent["plexId"].asString(), lettered["plex"][0]["id"].asString());
  EXPECT_FALSE(plex_extent.isMember("partitionNumber"));

  const Json::Value& raw = doc["volumes"][1];
  EXPECT_EQ(raw["fsVolumeId"].asString(), kZeroGuid);  // no file system
  EXPECT_EQ(raw["fsType"].asInt(), 0);
  EXPECT_EQ(raw["driveLetter"].asString(), std::string(1, '\0'));  // one U+0000: no letter

  const Json::Value& locked = doc["volumes"][2];
  EXPECT_EQ(locked["fsVolumeId"].asString(), m.volumes[2].id);  // listed, as a locked volume
  EXPECT_EQ(locked["name"].asString(), "/dev/sdc1");
}

TEST(DisksDocument, TheTextIsCompactUtf8ThatReadsBack) {
  Machine m = sample_machine();
  m.volumes[0].fs.label = "Фото 照片";
  const std::string text = disks_document_text(m);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(text.find("\": "), std::string::npos);
  EXPECT_NE(text.find("Фото 照片"), std::string::npos);
  EXPECT_NE(text.find("\"driveLetter\":\"\\u0000\""), std::string::npos);
  Json::Value back;
  Json::CharReaderBuilder reader;
  std::string errors;
  std::istringstream in(text);
  ASSERT_TRUE(Json::parseFromStream(reader, in, &back, &errors)) << errors;
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  writer["emitUTF8"] = true;
  EXPECT_EQ(Json::writeString(writer, back), text);
  EXPECT_EQ(back["volumes"][0]["fsLabel"].asString(), "Фото 照片");
}

}  // namespace
}  // namespace vq::disks
