#include "mainapp/windows/folder_tree.h"

#include <algorithm>
#include <utility>

#include "mainapp/scancore/merrow_manager.h"
#include "platform/disks/volume_table.h"
#include "platform/folders/file_system_facts.h"
#include "platform/folders/folders.h"
#include "platform/folders/subfolders.h"
#include "platform/text/natural_compare.h"
#include "platform/text/utf.h"

namespace {

std::string Join(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/')
    path.push_back('/');
  path.append(name);
  return path;
}

MountLookup& MountLookupForTesting() {
  static MountLookup lookup;
  return lookup;
}

std::string DefaultMount(std::u16string_view root) {
  if (MountLookupForTesting())
    return MountLookupForTesting()(root);
  return vq::disks::VolumeTable::instance().to_linux_path(root);
}

}  // namespace

void SetDriveMountLookupForTesting(MountLookup lookup) { MountLookupForTesting() = std::move(lookup); }

std::vector<std::string> ListSubfolders(const std::string& folder, size_t limit) {
  std::vector<std::pair<std::u16string, std::string>> keyed;
  (void)vq::platform::for_each_subfolder(folder, kMaxReadEntries, [&](const char* name) {
    keyed.emplace_back(vq::text::from_utf8(name), name);
    return keyed.size() < limit;
  });
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    const int order = vq::text::natural_compare(a.first, b.first);
    return order != 0 ? order < 0 : a.second < b.second;
  });
  std::vector<std::string> paths;
  paths.reserve(keyed.size());
  for (const auto& [key, name] : keyed)
    paths.push_back(Join(folder, name));
  return paths;
}

bool HasNoSubfolders(const std::string& folder) {
  bool found = false;
  const vq::platform::SubfolderWalk walk =
      vq::platform::for_each_subfolder(folder, kMaxReadEntries, [&](const char* name) {
        found = name[0] != '.';
        return !found;
      });
  // A folder too large to look through shows an arrow; opening it tells.
  return !found && walk != vq::platform::SubfolderWalk::cut;
}

uint64_t AvailableBytes(const std::string& path) {
  const auto facts = vq::platform::file_system_facts(path);
  return facts ? facts->free_bytes : 0;
}

std::u16string FolderDisplayName(std::string_view path) {
  while (path.size() > 1 && path.back() == '/')
    path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos || path.size() == 1)
    return vq::text::from_utf8(path);
  return vq::text::from_utf8(path.substr(slash + 1));
}

std::vector<FolderTreeDrive> ListPickerDrives(const MountLookup& mount) {
  const MountLookup& lookup = mount ? mount : MountLookup(DefaultMount);
  RecoveryItemList items = MerrowManager::GetInstance().GetLocalVolumes();
  const RecoveryItemList external = MerrowManager::GetInstance().GetExternalVolumes();
  items.insert(items.end(), external.begin(), external.end());
  std::vector<FolderTreeDrive> drives;
  for (const std::shared_ptr<RecoveryItemInfo>& item : items) {
    if (item == nullptr || item->GetDriveLetter().empty())
      continue;
    FolderTreeDrive drive;
    drive.name = item->GetName();
    drive.root = item->GetDriveLetter() + u":\\";
    drive.locked = item->GetKind() == kRecoveryItemBitLockerLocked;
    if (!drive.locked)
      drive.mount = lookup(drive.root);
    drives.push_back(std::move(drive));
  }
  return drives;
}

std::string MakeNewFolder(const std::string& parent, std::u16string_view base, vq::platform::MakeFolderResult* why) {
  using vq::platform::MakeFolderResult;
  const std::string name = vq::text::to_utf8(base);
  MakeFolderResult result = MakeFolderResult::failed;
  // Enough tries for any folder a user keeps; mkdir fails on a taken name,
  // so two pickers racing never share one.
  for (int n = 1; n <= 10000 && !parent.empty() && IsAcceptableFolderName(base); ++n) {
    std::string path = Join(parent, n == 1 ? name : name + " (" + std::to_string(n) + ")");
    result = vq::platform::make_new_folder(path);
    if (result == MakeFolderResult::made)
      return path;
    if (result != MakeFolderResult::exists)
      break;
  }
  if (why != nullptr)
    *why = result == MakeFolderResult::exists ? MakeFolderResult::failed : result;
  return {};
}

bool IsAcceptableFolderName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..")
    return false;
  return name.find_first_of(std::u16string_view(u"/\0", 2)) == std::u16string_view::npos;
}

std::string RenameFolder(const std::string& folder, std::u16string_view name) {
  std::string from = folder;
  while (from.size() > 1 && from.back() == '/')
    from.pop_back();
  const size_t slash = from.rfind('/');
  if (!IsAcceptableFolderName(name) || slash == std::string::npos || from.size() == 1)
    return {};
  std::string to = from.substr(0, slash + 1) + vq::text::to_utf8(name);
  if (!vq::platform::rename_without_replacing(from, to))
    return {};
  return to;
}
