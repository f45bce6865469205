// The volume table: drive letters for the machine's volumes, and the way
// between a volume's letter, its device and where it is mounted.
//
// Letters. Each recognised volume (a file system, or BitLocker) of a disk of
// this machine that has a device of its own gets a letter from C to Z; the
// letters of the device map (device_map.h) are its images' and are never
// given out. A volume keeps the letter it had, in this process and, through
// the published letters, in the next one, while it is there: a volume is
// known by its file system's id, or by its place when it has none. New
// volumes take the lowest free letter, the volume holding the root file
// system first. A volume no letter is left for has none.
//
// Every refresh publishes the letters (drive_letters.h), so the engine and
// every other process of the user open "\\.\D:" as the device of D.
//
// Paths. A Linux path below a lettered volume's mount point and a drive path
// name the same file: "/media/u/DATA/x" <-> "D:\x" (a bind mount of the
// volume's folder "sub" at /mnt/b: "/mnt/b/y" <-> "D:\sub\y"). Mounts are read
// at each call, so a path follows mounting and unmounting at once.
//
// One table per process (instance()); every member may be called from any
// thread: the machine is replaced whole under a lock and handed out as a
// shared snapshot.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/disks/disk_enumeration.h"
#include "platform/disks/machine_disks.h"
#include "platform/disks/mount_table.h"

namespace vq::disks {

class VolumeTable {
 public:
  static VolumeTable& instance();

  // Describes the machine again, gives letters and publishes them.
  std::shared_ptr<const Machine> refresh(const EnumerationOptions& options = {});
  // The machine as last refreshed (empty before the first refresh).
  std::shared_ptr<const Machine> current() const;

  // The volume of a volume path "\\?\Volume{GUID}\" (trailing backslashes
  // optional) in the last refresh.
  std::optional<Volume> volume_by_path(std::u16string_view volume_path) const;

  // "D:\x" for a Linux path on a lettered volume; empty when none holds it.
  std::u16string to_drive_path(std::string_view linux_path) const;
  // The Linux path of a drive path ("D:\x" or "D:/x"); empty when the
  // volume is not mounted, or not where the path leads.
  std::string to_linux_path(std::u16string_view drive_path) const;

  // The same against a given machine and mount table (tests).
  static std::u16string to_drive_path(const Machine& machine, const std::vector<MountEntry>& mounts,
                                      std::string_view linux_path);
  static std::string to_linux_path(const Machine& machine, const std::vector<MountEntry>& mounts,
                                   std::u16string_view drive_path);

 private:
  mutable std::mutex lock_;
  std::shared_ptr<const Machine> machine_;
  std::map<std::string, char> remembered_;  // volume identity -> letter
  bool seeded_ = false;
};

// Gives letters to the machine's volumes as the table does, remembering
// them in `remembered` (volume identity -> letter); `reserved` letters (the
// device map's) are given to nobody.
void assign_letters(Machine& machine, std::map<std::string, char>& remembered, std::string_view reserved = {});

// What a volume is known by across refreshes.
std::string volume_identity(const Volume& volume);

}  // namespace vq::disks
