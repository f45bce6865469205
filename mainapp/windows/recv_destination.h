// What the destination picker checks of a folder the user chose: that it
// is a folder the user may write into, that it has room for the files
// beside the free space the engine keeps (destination_reserve.h), and
// whether it lies on a medium being recovered from (a scanned volume's
// device, or a partition overlapping a scanned region of the same disk),
// where every written file may overwrite what is still to be recovered.
// Any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mainapp/scancore/tree_source.h"
#include "platform/disks/machine_disks.h"
#include "platform/folders/file_system_facts.h"

// The file system of a folder the picker looks at: its size and free space
// (platform/folders/file_system_facts.h), or what a test says.
std::optional<vq::platform::FileSystemFacts> DestinationFileSystem(const std::string& folder);
// Tests: a stand-in for the file systems (null restores the system's).
void SetDestinationFileSystemForTesting(
    std::function<std::optional<vq::platform::FileSystemFacts>(const std::string&)> facts);

struct DestinationFacts {
  bool folder = false;    // an existing folder
  bool writable = false;  // the user may create entries in it
  bool space_known = false;
  uint64_t available = 0;  // bytes the user may still write (statvfs f_bavail)
  uint64_t device = 0;     // the folder's device number
  uint64_t reserve = 0;    // what the engine leaves free there
};
DestinationFacts ReadDestinationFacts(const std::string& folder);

// The bytes recovered files may take out of `available`: the engine stops
// a recovery once writing would leave less than `reserve` free.
uint64_t RoomForFiles(uint64_t available, uint64_t reserve);

enum class DestinationProblem { none, not_folder, not_writable, no_space };
// The first problem of a destination for `required` bytes; unknown free
// space never refuses.
DestinationProblem CheckDestination(const DestinationFacts& facts, uint64_t required);

// True when the folder's device is the device of a scanned volume (by its
// letter) or a partition of a scanned disk whose place holds the start of
// a scanned region.
bool DestinationOnScannedMedium(const vq::disks::Machine& machine, uint64_t destination_device,
                                const std::vector<TreeSource>& scanned);
