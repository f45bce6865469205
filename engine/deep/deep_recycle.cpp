#include "engine/deep/deep_recycle.h"

#include <algorithm>
#include <vector>

#include "engine/core/engine_state.h"
#include "engine/core/recycle_bin.h"
#include "engine/core/volume_io.h"

namespace kr {

namespace {

bool has_marker(const name_ptr& name) { return name && name->size() > 2 && name->find(u"$R") != std::u16string::npos; }

// The former path of the "$R" item `name` from its information file in `folder`.
std::u16string former_path(tagFolderInfo& folder, const std::u16string& name, const recycle_info_reader& read_info) {
  auto info_name = std::make_shared<std::u16string>(recycle_partner_name(name, u'I'));
  auto it = folder.files.lower_bound(info_name);
  if (it == folder.files.end() || folder.files.key_comp()(info_name, it->first) || !it->second)
    return {};
  std::u16string path = read_info(*it->second);
  return path.find(u'\\') == std::u16string::npos ? std::u16string() : path;
}

template <typename Map, typename Rename>
void restore_in(Map& items, tagFolderInfo& folder, const recycle_info_reader& read_info, Rename rename) {
  std::vector<typename Map::value_type> renamed;
  for (auto it = items.begin(); it != items.end();) {
    std::u16string path = has_marker(it->first) ? former_path(folder, *it->first, read_info) : std::u16string();
    if (path.empty()) {
      ++it;
      continue;
    }
    auto name = std::make_shared<std::u16string>(path.substr(path.rfind(u'\\') + 1));
    rename(it->second, name, std::make_shared<std::u16string>(path));
    renamed.emplace_back(name, it->second);
    it = items.erase(it);
  }
  for (auto& entry : renamed)
    items.insert(std::move(entry));
}

}  // namespace

std::u16string recycle_partner_name(const std::u16string& name, char16_t marker) {
  std::u16string partner = name;
  if (partner.size() >= 2)
    partner[1] = marker;
  return partner;
}

void restore_deep_recycle_names(recover_impl& volume, tagFolderInfo& folder, const recycle_info_reader& read_info) {
  // Files first, then folders; the information files stay where they are.
  restore_in(folder.files, folder, read_info, [&](auto& item, const name_ptr& name, const name_ptr& path) {
    volume.rename_item(&item->name, name);
    volume.register_item(item->identity(), path);
  });
  restore_in(folder.folders, folder, read_info, [&](auto& item, const name_ptr& name, const name_ptr& path) {
    volume.rename_item(&item->name, name);
    volume.register_item(item->identity(), path);
  });
}

std::u16string read_deep_recycle_info(recover_impl& volume, uint64_t offset, uint64_t info_size) {
  const uint64_t sector = volume.sector_bytes() ? volume.sector_bytes() : 512;
  const uint64_t limit = (2048 + sector - 1) / sector * sector;
  const uint64_t wanted = std::min(info_size / sector * sector + sector, limit);
  std::vector<uint8_t> bytes(wanted);
  const int64_t got = volume.read_in_volume(volume.scan_fd(), bytes.data(), offset, static_cast<uint32_t>(wanted));
  if (got < 31)
    return {};
  return parse_recycle_info(bytes.data(), static_cast<uint64_t>(got), volume.volume_bytes(), is_windows10() != 0);
}

}  // namespace kr
