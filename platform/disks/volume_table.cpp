#include "platform/disks/volume_table.h"

#include <algorithm>
#include <vector>

#include "platform/device/drive_letters.h"
#include "platform/text/utf.h"

namespace vq::disks {

namespace {

constexpr char kFirstLetter = 'C';  // A and B stay the floppy drives'

bool gets_a_letter(const Volume& volume, const Machine& machine) {
  return !volume.letter_from_map && !machine.disks[volume.disk].image && !volume.device.empty() && volume.recognised();
}

// The folders of a path, without empty ones; nullopt when one is "." or
// "..", which could lead out of the volume.
std::optional<std::vector<std::string>> components(std::string_view path, std::string_view separators) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = std::min(path.find_first_of(separators, start), path.size());
    const std::string_view part = path.substr(start, end - start);
    if (part == "." || part == "..")
      return std::nullopt;
    if (!part.empty())
      parts.emplace_back(part);
    start = end + 1;
  }
  return parts;
}

// Whether `prefix` is the first folders of `parts`.
bool starts_with(const std::vector<std::string>& parts, const std::vector<std::string>& prefix) {
  return prefix.size() <= parts.size() && std::equal(prefix.begin(), prefix.end(), parts.begin());
}

const Volume* lettered_volume_of(const Machine& machine, dev_t device) {
  for (const Volume& volume : machine.volumes) {
    if (volume.letter && volume.device_number != 0 && volume.device_number == device)
      return &volume;
  }
  return nullptr;
}

}  // namespace

std::string volume_identity(const Volume& volume) {
  return volume.fs.uuid.empty() ? "place:" + volume.id : "fs:" + volume.fs.type + ":" + volume.fs.uuid;
}

void assign_letters(Machine& machine, std::map<std::string, char>& remembered, std::string_view reserved) {
  bool used[26] = {true, true};
  std::vector<Volume*> candidates;
  for (Volume& volume : machine.volumes) {
    if (volume.letter_from_map && volume.letter >= 'A' && volume.letter <= 'Z')
      used[volume.letter - 'A'] = true;
  }
  for (char letter : reserved) {
    if (letter >= 'A' && letter <= 'Z')
      used[letter - 'A'] = true;
  }
  for (Volume& volume : machine.volumes) {
    if (!volume.letter_from_map)
      volume.letter = 0;
    if (gets_a_letter(volume, machine))
      candidates.push_back(&volume);
  }
  for (Volume* volume : candidates) {
    const auto kept = remembered.find(volume_identity(*volume));
    if (kept != remembered.end() && kept->second >= kFirstLetter && kept->second <= 'Z' && !used[kept->second - 'A']) {
      volume->letter = kept->second;
      used[kept->second - 'A'] = true;
    }
  }
  std::stable_partition(candidates.begin(), candidates.end(), [](const Volume* v) { return v->boot; });
  for (Volume* volume : candidates) {
    if (volume->letter)
      continue;
    for (char letter = kFirstLetter; letter <= 'Z'; ++letter) {
      if (!used[letter - 'A']) {
        used[letter - 'A'] = true;
        volume->letter = letter;
        remembered[volume_identity(*volume)] = letter;
        break;
      }
    }
  }
}

VolumeTable& VolumeTable::instance() {
  static VolumeTable table;
  return table;
}

std::shared_ptr<const Machine> VolumeTable::refresh(const EnumerationOptions& options) {
  auto machine = std::make_shared<Machine>(enumerate_machine(options));
  // Letters the map gives out belong to its images even when they failed to
  // open.
  std::string reserved;
  for (const device::DeviceMapEntry& entry : options.device_map) {
    if (entry.key.size() == 1)
      reserved += entry.key;
  }
  std::vector<device::DeviceMapEntry> published;
  {
    std::lock_guard lock(lock_);
    if (!seeded_) {
      seeded_ = true;
      for (const device::DeviceMapEntry& entry : device::published_drive_letters()) {
        for (const Volume& volume : machine->volumes) {
          if (volume.device == entry.target.path && gets_a_letter(volume, *machine))
            remembered_.emplace(volume_identity(volume), entry.key[0]);
        }
      }
    }
    assign_letters(*machine, remembered_, reserved);
    for (const Volume& volume : machine->volumes) {
      if (volume.letter && gets_a_letter(volume, *machine))
        published.push_back({std::string(1, volume.letter), {volume.device, 0}});
    }
    machine_ = machine;
  }
  // The engine keeps the letters it had when they cannot be published.
  (void)device::publish_drive_letters(published);
  return machine;
}

std::shared_ptr<const Machine> VolumeTable::current() const {
  std::lock_guard lock(lock_);
  return machine_;
}

std::optional<Volume> VolumeTable::volume_by_path(std::u16string_view volume_path) const {
  std::string path = text::to_utf8(volume_path);
  while (!path.empty() && path.back() == '\\')
    path.pop_back();
  for (const char* prefix : {"\\\\?\\Volume", "\\\\.\\Volume"}) {
    if (path.rfind(prefix, 0) == 0)
      path = path.substr(std::string_view(prefix).size());
  }
  const std::string id = braced_guid(path);
  const std::shared_ptr<const Machine> machine = current();
  if (!machine || id == kZeroGuid)
    return std::nullopt;
  for (const Volume& volume : machine->volumes) {
    if (volume.id == id)
      return volume;
  }
  return std::nullopt;
}

std::u16string VolumeTable::to_drive_path(std::string_view linux_path) const {
  const std::shared_ptr<const Machine> machine = current();
  return machine ? to_drive_path(*machine, read_mount_table(), linux_path) : std::u16string();
}

std::string VolumeTable::to_linux_path(std::u16string_view drive_path) const {
  const std::shared_ptr<const Machine> machine = current();
  return machine ? to_linux_path(*machine, read_mount_table(), drive_path) : std::string();
}

std::u16string VolumeTable::to_drive_path(const Machine& machine, const std::vector<MountEntry>& mounts,
                                          std::string_view linux_path) {
  const std::optional<std::vector<std::string>> parts = components(linux_path, "/");
  if (linux_path.empty() || linux_path.front() != '/' || !parts)
    return {};
  // The file lives on the file system of the deepest mount above it (the
  // later of two at one place covers the earlier).
  const MountEntry* holder = nullptr;
  size_t holder_depth = 0;
  for (const MountEntry& mount : mounts) {
    const std::optional<std::vector<std::string>> target = components(mount.target, "/");
    if (target && starts_with(*parts, *target) && (!holder || target->size() >= holder_depth)) {
      holder = &mount;
      holder_depth = target->size();
    }
  }
  const Volume* volume = holder ? lettered_volume_of(machine, holder->device) : nullptr;
  const std::optional<std::vector<std::string>> root = holder ? components(holder->root, "/") : std::nullopt;
  if (!volume || !root)
    return {};
  std::vector<std::string> inside = *root;
  inside.insert(inside.end(), parts->begin() + static_cast<std::ptrdiff_t>(holder_depth), parts->end());
  std::string drive(1, volume->letter);
  drive += ":\\";
  for (size_t i = 0; i < inside.size(); ++i)
    drive += (i ? "\\" : "") + inside[i];
  return text::from_utf8(drive);
}

std::string VolumeTable::to_linux_path(const Machine& machine, const std::vector<MountEntry>& mounts,
                                       std::u16string_view drive_path) {
  if (drive_path.size() < 2 || drive_path[1] != u':')
    return {};
  const char16_t letter = drive_path[0] >= u'a' && drive_path[0] <= u'z' ? drive_path[0] - u'a' + u'A' : drive_path[0];
  const std::optional<std::vector<std::string>> inside = components(text::to_utf8(drive_path.substr(2)), "\\/");
  const Volume* volume = nullptr;
  for (const Volume& v : machine.volumes) {
    if (v.letter && static_cast<unsigned char>(v.letter) == letter && v.device_number != 0)
      volume = &v;
  }
  if (!volume || !inside)
    return {};
  // The mount that shows the most of the volume, the whole of it when
  // there is one.
  const MountEntry* best = nullptr;
  size_t best_depth = 0;
  for (const MountEntry& mount : mounts) {
    const std::optional<std::vector<std::string>> root = components(mount.root, "/");
    if (mount.device == volume->device_number && root && starts_with(*inside, *root) &&
        (!best || root->size() < best_depth)) {
      best = &mount;
      best_depth = root->size();
    }
  }
  if (!best)
    return {};
  std::string path = best->target == "/" ? std::string() : best->target;
  for (size_t i = best_depth; i < inside->size(); ++i)
    path += "/" + (*inside)[i];
  return path.empty() ? "/" : path;
}

}  // namespace vq::disks
