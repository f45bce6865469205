#include "engine/core/recycle_bin.h"

#include <vector>

#include "engine/core/engine_state.h"
#include "engine/core/fs_factory.h"
#include "engine/core/le.h"
#include "platform/text/utf.h"

namespace kr {

namespace {

// An information file holds a 28-byte header and a path of at most 32767
// units; anything larger is not one, and is not read whole.
constexpr uint64_t kMaxInfoBytes = 28 + 2 * 32768;

bool is_ascii_letter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// The zero-terminated UTF-16 text at `offset`, at most `max_units` long and
// never past the buffer.
std::u16string text_at(const uint8_t* bytes, uint64_t length, uint64_t offset, uint64_t max_units) {
  std::u16string out;
  for (uint64_t at = offset; at + 2 <= length && out.size() < max_units; at += 2) {
    char16_t c = static_cast<char16_t>(load_le16(bytes + at));
    if (c == 0)
      break;
    out += c;
  }
  return out;
}

}  // namespace

void split_path(std::u16string_view path, std::deque<std::u16string>* out) {
  if (!out || path.empty())
    return;
  size_t begin = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == u'\\' || path[i] == u'/') {
      out->emplace_back(path.substr(begin, i - begin));
      begin = i + 1;
    }
  }
  if (begin < path.size())
    out->emplace_back(path.substr(begin));
}

std::u16string parse_recycle_info(const uint8_t* bytes, uint64_t length, uint64_t volume_bytes,
                                  bool newer_layout_first) {
  if (!bytes || length < 30 || load_le64(bytes + 8) >= volume_bytes)
    return {};
  auto unit = [&](uint64_t offset) { return static_cast<char16_t>(load_le16(bytes + offset)); };
  if (newer_layout_first && length >= 32 && unit(30) == u':' && is_ascii_letter(unit(28))) {
    // The length field counts the path's units with its terminator.
    uint64_t units = load_le32(bytes + 24);
    return text_at(bytes, length, 28, units ? units : (length - 28) / 2);
  }
  if (unit(26) == u':' && is_ascii_letter(unit(24)))
    return text_at(bytes, length, 24, (length - 24) / 2);
  return {};
}

namespace {

using file_map = tagFolderInfo::file_map;
using folder_map = tagFolderInfo::folder_map;

struct RecycleContext {
  recover_impl* volume;
  int kind;
  std::shared_ptr<tagFolderInfo> root;
  std::shared_ptr<tagFolderInfo> recycle;
  bool recycle_scan;
  uint64_t volume_bytes;
  file_map files_to_add;
  folder_map folders_to_add;
  recycle_data_reader read;  // the volume's read_to_buffer when empty
};

constexpr int kDeletedStatus = directory_status_deleted;

// Reports a folder subtree again under `new_parent`, cloning its files beside
// the originals; explicit stack, so a deep recycled tree cannot exhaust it.
void copy_subtree(int status, const std::shared_ptr<tagFolderInfo>& new_parent,
                  const std::shared_ptr<tagFolderInfo>& folder) {
  if (!new_parent || !folder)
    return;
  struct Pending {
    std::shared_ptr<tagFolderInfo> parent, folder;
  };
  std::vector<Pending> stack{{new_parent, folder}};
  while (!stack.empty()) {
    Pending p = std::move(stack.back());
    stack.pop_back();
    report_folder(data_insert_folder, p.folder, &status, p.parent->identity());
    std::vector<std::shared_ptr<tagFileInfo>> clones;
    for (auto& entry : p.folder->files) {
      std::shared_ptr<tagFileInfo> clone = entry.second->clone();
      if (!clone)
        continue;
      report_file(data_insert_file, clone, &status, nullptr);
      clones.push_back(std::move(clone));
    }
    for (auto& clone : clones)
      p.folder->files.emplace(clone->name, clone);
    for (auto it = p.folder->folders.rbegin(); it != p.folder->folders.rend(); ++it)
      stack.push_back({p.folder, it->second});
  }
}

// Shows a file clone or a recycled folder at its former path, creating the
// folders of that path that are not on the volume any more.
void place_at_former_path(const RecycleContext& c, const std::u16string& path,
                          const std::shared_ptr<tagFileInfo>& clone, const std::shared_ptr<tagFolderInfo>& folder) {
  if (!c.root)
    return;
  std::deque<std::u16string> pieces;
  split_path(path, &pieces);
  if (pieces.empty())
    return;
  pieces.pop_front();  // the drive
  if (pieces.empty())
    return;
  int status = kDeletedStatus;
  std::shared_ptr<tagFolderInfo> cursor = c.root;
  for (size_t i = 0; i + 1 < pieces.size(); ++i) {
    auto name = std::make_shared<std::u16string>(pieces[i]);
    std::shared_ptr<tagFolderInfo> found;
    if (find_child(cursor, name, false, find_folders, nullptr, &found)) {
      report_folder(data_insert_folder, found, &status, nullptr);
      cursor = found;
      continue;
    }
    std::shared_ptr<tagFolderInfo> created = make_path_folder(c.kind);
    if (!created)
      continue;
    created->name = name;
    created->parent = cursor;
    created->status = cursor->status;
    created->deleted = folder ? 1 : (status != directory_status_path_lost ? 1 : 0);
    cursor->add_folder({name, created});
    report_folder(data_insert_folder, created, &status, nullptr);
    cursor = created;
  }
  if (clone)
    report_file(data_insert_file, clone, &status, cursor->identity());
  else if (folder)
    copy_subtree(status, cursor, folder);
}

// The accepted former path of an information file named `info_name` in the
// recycle folder; empty when there is none. The first acceptable file wins; an
// empty or unreadable one ends the search.
std::u16string former_path(RecycleContext& c, const std::u16string& info_name) {
  for (auto& entry : c.recycle->files) {
    tagFileInfo& info = *entry.second;
    if (!info.name || !vq::text::equals_ignore_case(*info.name, info_name))
      continue;
    if (info.size > kMaxInfoBytes)
      continue;
    std::unique_ptr<write_buffer_info> buffer;
    if (c.read)
      buffer = c.read(info);
    else
      c.volume->read_to_buffer(c.volume->scan_fd(), &info, &buffer);
    if (!buffer || !buffer->data)
      return {};
    std::u16string path = parse_recycle_info(buffer->data.get(), buffer->used, c.volume_bytes, is_windows10() != 0);
    if (!path.empty())
      return path;
  }
  return {};
}

std::u16string info_name_of(const std::u16string& name) {
  std::u16string info = name;
  if (info.size() >= 2)
    info[1] = u'I';
  return info;
}

void pair_file(RecycleContext& c, const std::shared_ptr<tagFileInfo>& item) {
  if (!item || !item->name)
    return;
  std::u16string path = former_path(c, info_name_of(*item->name));
  size_t slash = path.rfind(u'\\');
  if (path.empty() || slash == std::u16string::npos)
    return;
  auto name = std::make_shared<std::u16string>(path.substr(slash + 1));
  auto full = std::make_shared<std::u16string>(path);
  c.volume->rename_item(&item->name, name);
  c.files_to_add.emplace(name, item);
  c.volume->register_item(item->identity(), full);
  report_file(data_update_file, item, nullptr, nullptr);
  if (c.recycle_scan)
    return;
  std::shared_ptr<tagFileInfo> clone = item->clone();
  if (!clone)
    return;
  c.files_to_add.emplace(clone->name, clone);
  c.volume->register_item(clone->identity(), full);
  place_at_former_path(c, path, clone, nullptr);
}

void pair_folder(RecycleContext& c, const std::shared_ptr<tagFolderInfo>& folder) {
  if (!folder || !folder->name)
    return;
  std::u16string path = former_path(c, info_name_of(*folder->name));
  size_t slash = path.rfind(u'\\');
  if (path.empty() || slash == std::u16string::npos)
    return;
  auto name = std::make_shared<std::u16string>(path.substr(slash + 1));
  auto full = std::make_shared<std::u16string>(path);
  c.volume->rename_item(&folder->name, name);
  c.folders_to_add.emplace(name, folder);
  c.volume->register_item(folder->identity(), full);
  report_folder(data_update_folder, folder, nullptr, nullptr);
  if (!c.recycle_scan)
    place_at_former_path(c, path, nullptr, folder);
}

bool has_r_marker(const name_ptr& name) { return name && name->find(u"$R") != std::u16string::npos; }

void process_recycle_folder(recover_impl* volume, int kind, const std::shared_ptr<tagFolderInfo>& root,
                            const std::shared_ptr<tagFolderInfo>& recycle, bool recycle_scan,
                            const recycle_data_reader& read = {}) {
  RecycleContext c{volume, kind, root, recycle, recycle_scan, volume->volume_bytes(), {}, {}, read};
  // Snapshots: pairing must not walk containers it is about to extend.
  std::vector<std::shared_ptr<tagFileInfo>> files;
  for (auto& entry : recycle->files)
    if (has_r_marker(entry.first))
      files.push_back(entry.second);
  std::vector<std::shared_ptr<tagFolderInfo>> folders;
  for (auto& entry : recycle->folders)
    if (has_r_marker(entry.first))
      folders.push_back(entry.second);
  for (auto& f : files)
    pair_file(c, f);
  for (auto& f : folders)
    pair_folder(c, f);
  recycle->files.merge(c.files_to_add);
  recycle->folders.merge(c.folders_to_add);
}

}  // namespace

bool names_recycle_bin(const std::deque<std::u16string>& components_below_root) {
  return components_below_root.size() == 1 &&
         vq::text::equals_ignore_case(components_below_root.front(), kRecycleBinFolder);
}

void restore_recycle_bin(recover_impl* volume, bool recycle_scan, const std::shared_ptr<tagFolderInfo>& root) {
  if (!volume || !root)
    return;
  int kind = volume->fs_type();
  std::shared_ptr<tagFolderInfo> bin;
  for (auto& entry : root->folders) {
    if (entry.first && vq::text::equals_ignore_case(*entry.first, kRecycleBinFolder)) {
      bin = entry.second;
      break;
    }
  }
  if (!bin)
    return;
  if (kind != fs_kind_ntfs) {
    process_recycle_folder(volume, kind, root, bin, recycle_scan);
    return;
  }
  std::vector<std::shared_ptr<tagFolderInfo>> users;
  for (auto& entry : bin->folders)
    users.push_back(entry.second);
  for (auto& user : users)
    process_recycle_folder(volume, kind, root, user, recycle_scan);
}

void restore_recycle_folder(recover_impl* volume, const std::shared_ptr<tagFolderInfo>& recycle,
                            const recycle_data_reader& read) {
  if (volume && recycle)
    process_recycle_folder(volume, volume->fs_type(), nullptr, recycle, true, read);
}

}  // namespace kr
