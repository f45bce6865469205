#include "mainapp/windows/recv_destination.h"

#include "platform/folders/destination_reserve.h"
#include "platform/folders/folders.h"

namespace {

std::function<std::optional<vq::platform::FileSystemFacts>(const std::string&)>& FileSystemStandIn() {
  static std::function<std::optional<vq::platform::FileSystemFacts>(const std::string&)> facts;
  return facts;
}

const vq::disks::Volume* VolumeOfDevice(const vq::disks::Machine& machine, uint64_t device) {
  if (device == 0)
    return nullptr;
  for (const vq::disks::Volume& volume : machine.volumes) {
    if (static_cast<uint64_t>(volume.device_number) == device)
      return &volume;
  }
  return nullptr;
}

int DiskNumber(const vq::disks::Machine& machine, int disk_index) {
  if (disk_index < 0 || static_cast<size_t>(disk_index) >= machine.disks.size())
    return -1;
  return machine.disks[static_cast<size_t>(disk_index)].number;
}

bool SameLetter(char letter, char16_t scanned) {
  const auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
  return letter != 0 && upper(static_cast<char16_t>(letter)) == upper(scanned);
}

}  // namespace

std::optional<vq::platform::FileSystemFacts> DestinationFileSystem(const std::string& folder) {
  if (FileSystemStandIn())
    return FileSystemStandIn()(folder);
  return vq::platform::file_system_facts(folder);
}

void SetDestinationFileSystemForTesting(
    std::function<std::optional<vq::platform::FileSystemFacts>(const std::string&)> facts) {
  FileSystemStandIn() = std::move(facts);
}

DestinationFacts ReadDestinationFacts(const std::string& folder) {
  DestinationFacts facts;
  if (folder.empty() || !vq::platform::is_folder(folder))
    return facts;
  facts.folder = true;
  facts.writable = vq::platform::folder_allows_files(folder);
  if (const auto system = DestinationFileSystem(folder)) {
    facts.space_known = true;
    facts.available = system->free_bytes;
    facts.device = system->device;
    facts.reserve = vq::platform::reserve_in_force(system->total_bytes);
    // A read-only mount refuses writes whatever the folder's mode says.
    if (system->read_only)
      facts.writable = false;
  }
  return facts;
}

uint64_t RoomForFiles(uint64_t available, uint64_t reserve) { return available > reserve ? available - reserve : 0; }

DestinationProblem CheckDestination(const DestinationFacts& facts, uint64_t required) {
  if (!facts.folder)
    return DestinationProblem::not_folder;
  if (!facts.writable)
    return DestinationProblem::not_writable;
  if (facts.space_known && RoomForFiles(facts.available, facts.reserve) < required)
    return DestinationProblem::no_space;
  return DestinationProblem::none;
}

bool DestinationOnScannedMedium(const vq::disks::Machine& machine, uint64_t destination_device,
                                const std::vector<TreeSource>& scanned) {
  const vq::disks::Volume* destination = VolumeOfDevice(machine, destination_device);
  if (destination == nullptr)
    return false;
  const int disk = DiskNumber(machine, destination->disk);
  for (const TreeSource& source : scanned) {
    if (source.HasDriveLetter()) {
      if (SameLetter(destination->letter, source.letter))
        return true;
      continue;
    }
    if (source.disk >= 0 && source.disk == disk && source.offset >= destination->offset &&
        source.offset < destination->offset + destination->length)
      return true;
  }
  return false;
}
