#include "platform/disks/volume_table.h"

#include <gtest/gtest.h>
#include <sys/sysmacros.h>

#include "platform/compiler/container_warnings.h"

namespace vq::disks {
namespace {

struct VolumeSpec {
  std::string uuid;  // empty: a volume without a file system
  bool boot = false;
  bool on_image = false;
  char map_letter = 0;
  bool has_device = true;
  bool bitlocker = false;
};

Machine machine_of(const std::vector<VolumeSpec>& specs) {
  Machine m;
  m.disks.resize(2);
  m.disks[1].image = true;
  for (size_t i = 0; i < specs.size(); ++i) {
    const VolumeSpec& s = specs[i];
    Volume v;
    v.id = guid_from_seed("volume " + std::to_string(i));
    v.disk = s.on_image ? 1 : 0;
    v.device = s.has_device ? "/dev/sdx" + std::to_string(i + 1) : "";
    if (!s.uuid.empty())
      v.fs = {"vfat", "filesystem", s.uuid, "", "FAT32", 0, 0, 0};
    if (s.bitlocker) {
      v.bitlocker = true;
      v.fs = {"BitLocker", "crypto", "", "", "", 0, 0, 0};
    }
    v.boot = s.boot;
    v.letter = s.map_letter;
    v.letter_from_map = s.map_letter != 0;
    m.volumes.push_back(v);
  }
  return m;
}

std::string letters_of(const Machine& m) {
  std::string letters;
  for (const Volume& v : m.volumes)
    letters += v.letter ? v.letter : '-';
  return letters;
}

TEST(VolumeTable, LettersGoToRecognisedVolumesOfTheMachinesDisks) {
  struct Case {
    const char* name;
    std::vector<VolumeSpec> volumes;
    const char* reserved;
    const char* letters;  // per volume, '-' for none
  };
  const Case cases[] = {
      {"from C in order", {{"a"}, {"b"}, {"c"}}, "", "CDE"},
      {"the root file system first", {{"a"}, {"b", true}}, "", "DC"},
      {"no file system, no device, an image's volume: none",
       {{""}, {"b", false, false, 0, false}, {"c", false, true}, {"d"}},
       "",
       "---C"},
      {"a locked BitLocker volume gets one", {{"", false, false, 0, true, true}}, "", "C"},
      {"the map's letters are nobody else's", {{"a"}, {"m", false, true, 'D'}, {"b"}}, "E", "CDF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m = machine_of(c.volumes);
    std::map<std::string, char> remembered;
    assign_letters(m, remembered, c.reserved);
    EXPECT_EQ(letters_of(m), c.letters);
  }
}

TEST(VolumeTable, AVolumeKeepsItsLetterWhileOthersComeAndGo) {
  std::map<std::string, char> remembered;
  Machine all = machine_of({{"a"}, {"b"}, {"c"}});
  assign_letters(all, remembered);
  EXPECT_EQ(letters_of(all), "CDE");
  // "b" unplugged: "c" keeps E, nobody moves into D's place.
  Machine without_b = machine_of({{"a"}, {"c"}});
  assign_letters(without_b, remembered);
  EXPECT_EQ(letters_of(without_b), "CE");
  // Back, first in the list this time: D again.
  Machine back = machine_of({{"b"}, {"a"}, {"c"}});
  assign_letters(back, remembered);
  EXPECT_EQ(letters_of(back), "DCE");
  // A newcomer takes the lowest letter nobody holds.
  Machine newcomer = machine_of({{"a"}, {"n"}, {"c"}});
  assign_letters(newcomer, remembered);
  EXPECT_EQ(letters_of(newcomer), "CDE");
}

// GCC 12 at -O3 sees std::string's copy pass a bound its own size check rules out.
VQ_CONTAINER_WARNINGS_OFF
TEST(VolumeTable, WhenTheLettersRunOutTheRestHaveNone) {
  std::vector<VolumeSpec> specs;
  for (int i = 0; i < 25; ++i)
    specs.push_back({"v" + std::to_string(i)});
  Machine m = machine_of(specs);
  std::map<std::string, char> remembered;
  assign_letters(m, remembered);
  EXPECT_EQ(letters_of(m), "CDEFGHIJKLMNOPQRSTUVWXYZ-");
}
VQ_CONTAINER_WARNINGS_ON

class VolumePathsTest : public ::testing::Test {
 protected:
  VolumePathsTest() {
    machine_ = machine_of({{"d"}, {"e"}});
    machine_.volumes[0].letter = 'D';
    machine_.volumes[0].device_number = makedev(8, 17);
    machine_.volumes[1].letter = 'E';
    machine_.volumes[1].device_number = makedev(8, 33);
    mounts_ = {
        {makedev(254, 0), "/", "/", "ext4", "rw"},
        {makedev(8, 17), "/", "/media/u/DATA", "vfat", "rw"},
        {makedev(8, 17), "/sub", "/mnt/b", "vfat", "rw"},
        {makedev(8, 49), "/", "/media/u/DATA/inner", "ext4", "rw"},
    };
  }
  Machine machine_;
  std::vector<MountEntry> mounts_;
};

TEST_F(VolumePathsTest, LinuxPathsBecomeDrivePaths) {
  struct Case {
    const char* name;
    const char* linux_path;
    std::u16string drive_path;
  };
  const Case cases[] = {
      {"a file", "/media/u/DATA/x", u"D:\\x"},
      {"the mount point", "/media/u/DATA", u"D:\\"},
      {"deeper, with a trailing slash", "/media/u/DATA/a/b.txt/", u"D:\\a\\b.txt"},
      {"through a bind mount of a folder", "/mnt/b/y", u"D:\\sub\\y"},
      {"a name that only starts like the mount point", "/media/u/DATAX/y", u""},
      {"another file system mounted inside", "/media/u/DATA/inner/z", u""},
      {"a file system without a letter", "/etc/passwd", u""},
      {"a relative path", "media/u/DATA/x", u""},
      {"a way out through ..", "/media/u/DATA/../x", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VolumeTable::to_drive_path(machine_, mounts_, c.linux_path), c.drive_path);
  }
}

TEST_F(VolumePathsTest, DrivePathsBecomeLinuxPaths) {
  struct Case {
    const char* name;
    std::u16string drive_path;
    const char* linux_path;
  };
  const Case cases[] = {
      {"a file", u"D:\\x", "/media/u/DATA/x"},
      {"lower case, forward slashes", u"d:/a/b.txt", "/media/u/DATA/a/b.txt"},
      {"the root", u"D:\\", "/media/u/DATA"},
      {"a folder also bound elsewhere: the whole volume's mount", u"D:\\sub\\y", "/media/u/DATA/sub/y"},
      {"a volume that is not mounted", u"E:\\x", ""},
      {"a letter nobody has", u"Q:\\x", ""},
      {"a way out through ..", u"D:\\..\\etc", ""},
      {"no colon", u"D", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VolumeTable::to_linux_path(machine_, mounts_, c.drive_path), c.linux_path);
  }
}

TEST_F(VolumePathsTest, OnlyAFolderOfTheVolumeMounted) {
  mounts_.erase(mounts_.begin() + 1);  // D's whole-volume mount gone, the bind mount stays
  EXPECT_EQ(VolumeTable::to_linux_path(machine_, mounts_, u"D:\\sub\\y"), "/mnt/b/y");
  EXPECT_EQ(VolumeTable::to_linux_path(machine_, mounts_, u"D:\\x"), "");
}

}  // namespace
}  // namespace vq::disks
