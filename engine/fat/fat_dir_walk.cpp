#include "engine/fat/fat_dir_walk.h"

#include <algorithm>
#include <new>
#include <vector>

#include "engine/core/fat_helpers.h"
#include "engine/core/parent_walk.h"
#include "engine/core/recycle_bin.h"
#include "engine/kr_api.h"
#include "platform/text/utf.h"

namespace kr {

namespace {

uint32_t entry_first_cluster(const fat_walk_context& context, const fat_dir_entry& e) {
  uint32_t low = e.first_cluster_low.get();
  if (context.geometry->kind == fs_kind_fat32)
    return (uint32_t{e.first_cluster_high.get()} << 16) | low;
  return low;
}

bool is_dot_name(const std::u16string& name) { return name == u"." || name == u".."; }

struct walk_frame {
  std::shared_ptr<tagFatFolderInfoEx> folder;
  std::shared_ptr<tagFatFileInfoEx> pending;  // long-name entries gathered so far
  fat_dir_cursor cursor;
  bool mark = false;
  uint32_t depth = 0;
};

class tree_walker {
 public:
  tree_walker(const fat_walk_context& context, fat_dir_reader& reader) : context_(context), reader_(reader) {}

  void run(walk_frame first);

 private:
  // What one entry asks of the walk: go on, or read a subfolder first.
  bool parse_entry(walk_frame& frame, uint8_t* raw, uint64_t sector_offset, walk_frame* child);
  void add_file(walk_frame& frame, const fat_dir_entry& e, const std::shared_ptr<tagFatFileInfoEx>& file);
  bool add_folder(walk_frame& frame, const fat_dir_entry& e, const name_ptr& name, walk_frame* child);
  void mark_sector(const walk_frame& frame, uint64_t sector_offset) const;

  const fat_walk_context& context_;
  fat_dir_reader& reader_;
};

void tree_walker::run(walk_frame first) {
  const uint32_t per_sector = reader_.sector_bytes() / kFatDirEntryBytes;
  std::vector<walk_frame> stack;
  stack.push_back(std::move(first));
  while (!stack.empty()) {
    if (context_.cancelled())
      return;
    walk_frame& frame = stack.back();
    uint64_t sector_offset = 0;
    uint8_t* sector = reader_.current_sector(frame.cursor, &sector_offset);
    if (frame.cursor.gap) {
      frame.pending.reset();  // a long name cut by an unreadable sector
      frame.cursor.gap = false;
    }
    if (!sector) {
      stack.pop_back();
      continue;
    }
    // Clusters of a deleted folder may hold anything by now: only sectors
    // that still look like directory entries are read.
    if (frame.cursor.entry == 0 && frame.folder->deleted &&
        !validate_dir_entries(sector, reader_.sector_bytes(), context_.geometry->cluster_limit)) {
      reader_.next_sector(frame.cursor);
      continue;
    }
    walk_frame child;
    bool descend = false;
    while (frame.cursor.entry < per_sector && !descend) {
      if (context_.cancelled())
        return;
      uint8_t* raw = sector + size_t{frame.cursor.entry} * kFatDirEntryBytes;
      ++frame.cursor.entry;
      descend = parse_entry(frame, raw, sector_offset, &child);
    }
    if (frame.cursor.entry >= per_sector)
      reader_.next_sector(frame.cursor);
    if (descend) {
      frame.cursor.resumed = true;
      stack.push_back(std::move(child));  // `frame` is not used past this point
    }
  }
}

void tree_walker::mark_sector(const walk_frame& frame, uint64_t sector_offset) const {
  sector_bitmap* bitmap = context_.bitmap;
  if (!frame.mark || !bitmap)
    return;
  uint64_t start = context_.volume->start();
  if (sector_offset >= start)
    bitmap->set((sector_offset - start) / reader_.sector_bytes());
}

bool tree_walker::parse_entry(walk_frame& frame, uint8_t* raw, uint64_t sector_offset, walk_frame* child) {
  const auto& e = *reinterpret_cast<const fat_dir_entry*>(raw);
  if (e.attributes == kFatAttrLongName) {
    if (!frame.pending)
      frame.pending = std::make_shared<tagFatFileInfoEx>();
    prepend_lfn_entry(*frame.pending->name, raw);
    return false;
  }
  // Any other entry ends the long name gathered so far.
  std::shared_ptr<tagFatFileInfoEx> record = std::move(frame.pending);
  frame.pending.reset();
  if (!is_fat_entry_candidate(e, true))
    return false;
  if (!record)
    record = std::make_shared<tagFatFileInfoEx>();
  if (record->name->empty())
    decode_short_name(*record->name, raw);
  if (record->name->empty())
    return false;
  mark_sector(frame, sector_offset);
  if (e.attributes == kFatAttrVolumeLabel)
    return false;
  if (!(e.attributes & kFatAttrDirectory)) {
    add_file(frame, e, record);
    return false;
  }
  return add_folder(frame, e, record->name, child);
}

void tree_walker::add_file(walk_frame& frame, const fat_dir_entry& e, const std::shared_ptr<tagFatFileInfoEx>& file) {
  const fat_geometry& g = *context_.geometry;
  uint32_t size = e.size.get();
  if (g.kind == fs_kind_fat16 && size > kFat16MaxFileSize)
    return;
  file->size = size;
  file->copy_entry_fields(e);
  file->deleted = e.name[0] == kFatDeletedMark || frame.folder->deleted;
  file->parent = frame.folder;
  frame.folder->add_file({file->name, file});
  uint32_t first = entry_first_cluster(context_, e);
  if (size == 0 || first == 0 || !g.valid_cluster(first))
    return;
  // A chain never holds more of the file than its size: the clusters after
  // that belong to something else.
  uint64_t needed = (uint64_t{size} + g.cluster_bytes - 1) / g.cluster_bytes;
  context_.fat->append_runs(first, needed, &file->runs);
  if (file->deleted)
    return;
  if (context_.live)
    context_.live->set_runs(file->runs);
  if (frame.mark && context_.bitmap)
    context_.bitmap->mark_runs(&file->runs, size);
}

bool tree_walker::add_folder(walk_frame& frame, const fat_dir_entry& e, const name_ptr& name, walk_frame* child) {
  uint32_t first = entry_first_cluster(context_, e);
  if (is_dot_name(*name) || first < 2)
    return false;
  auto folder = std::make_shared<tagFatFolderInfoEx>();
  folder->copy_entry_fields(e);
  folder->name = name;
  folder->first_cluster = first;
  folder->parent = frame.folder;
  folder->status = frame.folder->status;
  folder->deleted = e.name[0] == kFatDeletedMark || frame.folder->deleted;
  frame.folder->add_folder({folder->name, folder});
  if (!context_.geometry->valid_cluster(first) || frame.depth + 1 >= context_.max_depth)
    return false;
  // A folder that is its own ancestor would be read forever; a live folder
  // whose first sector was already read is the same folder reached twice.
  if (has_ancestor_cluster(*folder))
    return false;
  if (!folder->deleted && context_.bitmap && context_.bitmap->test_offset(first))
    return false;
  if (!folder->deleted && context_.live) {
    std::vector<kr::run> chain;
    context_.fat->append_runs(first, std::max<uint64_t>(kFatMaxDirectoryBytes / context_.geometry->cluster_bytes, 1),
                              &chain);
    context_.live->set_runs(chain);
  }
  child->folder = folder;
  child->cursor = reader_.chain_cursor(first);
  child->mark = frame.mark && !folder->deleted;
  child->depth = frame.depth + 1;
  return true;
}

}  // namespace

bool is_fat_entry_candidate(const fat_dir_entry& e, bool check_case_flags) {
  uint8_t attr = e.attributes;
  if (attr == 0 || attr >= kFatAttrLimit || ((attr & kFatAttrVolumeLabel) && attr != kFatAttrVolumeLabel))
    return false;
  uint8_t flags = e.case_flags;
  if (check_case_flags && flags != 0x00 && flags != 0x08 && flags != 0x10 && flags != 0x18)
    return false;
  if (e.name[0] == 0)
    return false;
  const uint8_t* bytes = e.name;  // name and extension are adjacent
  for (int i = 0; i < 11; ++i) {
    if (is_forbidden_name_char(bytes[i]) || bytes[i] < 0x20 || bytes[i] == 0x7F)
      return false;
  }
  return true;
}

bool has_ancestor_cluster(const tagFatFolderInfoEx& folder) {
  if (folder.first_cluster == 0)
    return false;
  auto other_cluster = [&folder](const std::shared_ptr<tagFolderInfo>& up) {
    auto* fat = dynamic_cast<tagFatFolderInfoEx*>(up.get());
    return !fat || fat->first_cluster != folder.first_cluster;
  };
  // A chain cut short counts as a repeat: the folder is not read.
  return walk_up(folder.parent.lock(), folder_parent, other_cluster).end != walk_end::top;
}

fat_dir_cursor fat_root_cursor(const fat_walk_context& context, const fat_dir_reader& reader) {
  if (context.geometry->kind == fs_kind_fat32)
    return reader.chain_cursor(context.geometry->root_cluster);
  return reader.root_region_cursor();
}

void walk_fat_folder(const fat_walk_context& context, fat_dir_reader& reader,
                     const std::shared_ptr<tagFatFolderInfoEx>& folder, fat_dir_cursor cursor, bool mark) {
  if (!folder || !reader.ok())
    return;
  walk_frame first;
  first.folder = folder;
  first.cursor = cursor;
  first.mark = mark;
  tree_walker(context, reader).run(std::move(first));
}

namespace {

// The first folder entry of the directory named `component` (ignoring
// case); false when there is none.
bool match_folder_entry(const fat_walk_context& context, fat_dir_reader& reader, fat_dir_cursor cursor,
                        const std::u16string& component, fat_dir_entry* found, name_ptr* name) {
  const uint32_t per_sector = reader.sector_bytes() / kFatDirEntryBytes;
  std::shared_ptr<std::u16string> pending;
  uint64_t offset = 0;
  while (uint8_t* sector = reader.current_sector(cursor, &offset)) {
    if (context.cancelled())
      return false;
    if (cursor.gap) {
      pending.reset();
      cursor.gap = false;
    }
    for (uint32_t i = 0; i < per_sector; ++i) {
      uint8_t* raw = sector + size_t{i} * kFatDirEntryBytes;
      const auto& e = *reinterpret_cast<const fat_dir_entry*>(raw);
      if (e.attributes == kFatAttrLongName) {
        if (!pending)
          pending = std::make_shared<std::u16string>();
        prepend_lfn_entry(*pending, raw);
        continue;
      }
      std::shared_ptr<std::u16string> candidate = std::move(pending);
      pending.reset();
      if (!(e.attributes & kFatAttrDirectory))
        continue;
      if (!candidate)
        candidate = std::make_shared<std::u16string>();
      if (candidate->empty())
        decode_short_name(*candidate, raw);
      if (vq::text::equals_ignore_case(*candidate, component)) {
        *found = e;
        *name = candidate;
        return true;
      }
    }
    reader.next_sector(cursor);
  }
  return false;
}

}  // namespace

uint32_t find_fat_path(const fat_walk_context& context, fat_dir_reader& reader,
                       const std::shared_ptr<tagFatFolderInfoEx>& root, std::deque<std::u16string>* components,
                       std::shared_ptr<tagFatFolderInfoEx>* target) {
  if (!root || !components || components->empty() || !reader.ok())
    return 0;
  std::shared_ptr<tagFatFolderInfoEx> at = root;
  fat_dir_cursor cursor = fat_root_cursor(context, reader);
  while (!components->empty()) {
    fat_dir_entry e{};
    name_ptr name;
    if (!match_folder_entry(context, reader, cursor, components->front(), &e, &name))
      return 0;
    auto folder = std::make_shared<tagFatFolderInfoEx>();
    folder->copy_entry_fields(e);
    folder->name = name;
    folder->first_cluster = entry_first_cluster(context, e);
    folder->parent = at;
    folder->status = at->status;
    folder->deleted = at->deleted;
    at->folders.emplace(folder->name, folder);  // the host learns the path later
    at = folder;
    components->pop_front();
    cursor = reader.chain_cursor(folder->first_cluster);
  }
  if (target)
    *target = at;
  return at->first_cluster;
}

void scan_fat_recycle_bin(const fat_walk_context& context, fat_dir_reader& reader,
                          const std::shared_ptr<tagFatFolderInfoEx>& root) {
  std::deque<std::u16string> components{std::u16string(kRecycleBinFolder)};
  std::shared_ptr<tagFatFolderInfoEx> bin;
  if (find_fat_path(context, reader, root, &components, &bin) == 0 || !bin)
    return;
  report_folder(data_insert_folder, bin, nullptr, nullptr);
  walk_fat_folder(context, reader, bin, reader.chain_cursor(bin->first_cluster), true);
}

}  // namespace kr
