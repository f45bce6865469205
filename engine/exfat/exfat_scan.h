// One quick scan of an exFAT volume: the state that lives only for the scan
// (the components of the scan path, the folder reached by the path descent,
// the queue of directories still to walk, the first clusters already walked)
// and the steps that use it. Made and run by exfat_recover::scan on the
// scanning thread.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/result.h"
#include "engine/exfat/exfat_recover.h"

namespace kr {

class exfat_scan {
 public:
  explicit exfat_scan(exfat_recover& volume) : volume_(volume) {}

  // The scan's result (that of its first directory walk), or the error that
  // ended it early.
  Result<bool> execute(std::shared_ptr<tagFolderInfo>* root_out, const char16_t* path);

 private:
  // The FAT, the allocation bitmap and a fresh sector bitmap.
  Status load_tables();
  // Reads one directory into `folder` (a new one when empty); with an entry
  // the new folder is filled from it and added to the entry's parent first.
  bool walk_directory(const std::vector<run>& runs, int64_t size, std::shared_ptr<tagExFatFolderInfoEx> folder,
                      const std::shared_ptr<tagExFatFileInfoEx>& entry);
  // Walks the queued directories breadth first, each first cluster once.
  void walk_queue();
  bool entry_repeats_ancestor(const tagExFatFileInfoEx& entry) const;
  void attach_walked_folder(const std::shared_ptr<tagExFatFolderInfoEx>& folder, const tagExFatFileInfoEx& entry);
  Result<bool> folder_path_scan(const std::shared_ptr<tagExFatFolderInfoEx>& root, const std::vector<run>& root_runs);

  // The path descent: finds the directory entry of the last component below
  // the directory these runs hold, attaching a folder per component passed.
  std::shared_ptr<tagExFatFileInfoEx> find_path_entry(const std::vector<run>& runs, int64_t size);
  bool match_path_in_block(std::span<const uint8_t> part, std::shared_ptr<tagExFatFileInfoEx>* found);
  // The front component was found: attach it, then descend to the next one.
  void take_path_component(std::shared_ptr<tagExFatFileInfoEx>* found);
  void attach_path_folder(const tagExFatFileInfoEx& entry);

  exfat_recover& volume_;
  std::deque<std::u16string> components_;
  std::shared_ptr<tagExFatFolderInfoEx> current_;
  // The scan path names the volume's recycle bin itself.
  bool recycle_path_ = false;
  std::deque<std::shared_ptr<tagExFatFileInfoEx>> directories_;
  // Loops on a damaged volume end here: live directories are walked once per
  // first cluster, and so are deleted ones.
  std::unordered_set<uint64_t> walked_live_;
  std::unordered_set<uint64_t> walked_deleted_;
};

}  // namespace kr
