// The engine's result records and the folder tree they form.
//
// Every scanner describes what it finds with tagFileInfo and tagFolderInfo,
// from which each file system derives its own records. Folders hold their
// children in two containers ordered by the logical name order, so the tree
// keeps natural order and equivalent names (differing in case or leading
// zeros) side by side in insertion order. The root is held by the volume
// handle; parent links are weak. The address of a record is the item context
// the host sees, valid while the tree is alive.
//
// Trees are built and read on the scanning thread; after a scan the host may
// query records from other threads while no scan of the volume runs.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

namespace kr {

using name_ptr = std::shared_ptr<std::u16string>;

// A piece of an item's data: clusters [start, start + count).
struct run {
  uint64_t start;
  uint64_t count;
};

// The bytes a run list covers in clusters of `cluster_bytes`; UINT64_MAX when
// that does not fit 64 bits.
uint64_t run_list_bytes(const std::vector<run>& runs, uint64_t cluster_bytes);

// The logical name order; an empty pointer sorts as an empty name.
struct logical_name_less {
  bool operator()(const name_ptr& a, const name_ptr& b) const;
};

class tagFolderInfo;

class tagFileInfo {
 public:
  tagFileInfo() : name(std::make_shared<std::u16string>()) {}
  virtual ~tagFileInfo() = default;

  // The file system's attribute word.
  virtual uint32_t attributes() const = 0;
  // Fills the three 20-unit time texts; leaves a text untouched when unknown.
  virtual void times(char16_t* creation, char16_t* last_access, char16_t* last_write) const = 0;
  // The item context: the record's own address.
  virtual void* identity() { return this; }
  // A copy sharing the name object; runs are copied.
  virtual std::shared_ptr<tagFileInfo> clone() const = 0;
  // Copies the common fields into a clone (parent, the same name object,
  // runs, size, deleted, origin).
  void copy_common_to(tagFileInfo& copy) const;

  std::weak_ptr<tagFolderInfo> parent;
  name_ptr name;
  std::vector<run> runs;
  uint64_t size = 0;
  uint8_t deleted = 0;
  uint8_t origin = 0;  // 0 quick scan; the deep-scan collector otherwise
};

class tagFolderInfo : public std::enable_shared_from_this<tagFolderInfo> {
 public:
  using file_map = std::multimap<name_ptr, std::shared_ptr<tagFileInfo>, logical_name_less>;
  using folder_map = std::multimap<name_ptr, std::shared_ptr<tagFolderInfo>, logical_name_less>;

  tagFolderInfo() = default;
  tagFolderInfo(const tagFolderInfo&) = delete;
  tagFolderInfo& operator=(const tagFolderInfo&) = delete;
  virtual ~tagFolderInfo();

  // Insert the child after every equivalent name and report it (256 / 1)
  // with the tree's status and this folder as parent.
  virtual void add_file(file_map::value_type entry);
  virtual void add_folder(folder_map::value_type entry);

  virtual uint32_t attributes() const = 0;
  virtual void times(char16_t* creation, char16_t* last_access, char16_t* last_write) const = 0;
  virtual void* identity() { return this; }

  std::weak_ptr<tagFolderInfo> parent;
  name_ptr name;
  file_map files;
  folder_map folders;
  uint8_t deleted = 0;
  int32_t status = 0;  // directory_status given to records under this folder
};

// The folder above `folder`, null at the top or once it is gone: the step of
// a walk up the tree (parent_walk.h).
inline std::shared_ptr<tagFolderInfo> folder_parent(const std::shared_ptr<tagFolderInfo>& folder) {
  return folder->parent.lock();
}

// which: 0 files, 1 folders, 2 files then folders.
enum find_which : int { find_files = 0, find_folders = 1, find_any = 2 };

// Finds the first child equivalent to `name` (depth first when recursive).
bool find_child(const std::shared_ptr<tagFolderInfo>& folder, const name_ptr& name, bool recursive, int which,
                std::shared_ptr<tagFileInfo>* file_out, std::shared_ptr<tagFolderInfo>* folder_out);

using find_predicate = bool (*)(tagFolderInfo* folder, tagFileInfo* file, void* user);

// Offers the folder itself, then (when recursive) each subfolder's subtree,
// then the folder's files; the first accepted item is returned.
bool find_child_if(find_predicate predicate, void* user, const std::shared_ptr<tagFolderInfo>& folder,
                   std::shared_ptr<tagFileInfo>* file_out, std::shared_ptr<tagFolderInfo>* folder_out, bool recursive);

// Build a host record and hand it over through `data`. A null status takes
// the tree's status; a zero parent context takes the parent's identity. When
// the host answers -1 the parent is reported first and the record offered
// once more.
void report_file(int operation, const std::shared_ptr<tagFileInfo>& item, const int* status, void* parent_context);
void report_folder(int operation, const std::shared_ptr<tagFolderInfo>& folder, const int* status,
                   void* parent_context);

// Folders already reported by a series of publish_folder_recursive calls.
using folder_visits = std::unordered_set<const tagFolderInfo*>;

// Reports the folder, its files, then each subfolder the same way. A folder
// met before, in this call or in an earlier one sharing `visited`, is passed
// over with its subtree: a folder linked in twice, or into a cycle, is
// reported once and the walk ends.
void publish_folder_recursive(const std::shared_ptr<tagFolderInfo>& folder, const int* status,
                              folder_visits* visited = nullptr);

// Reports every folder below `folder` (not itself), breadth first.
void publish_folder_tree(const std::shared_ptr<tagFolderInfo>& folder);

// A new record, or null when memory runs out (the scanners then skip what
// it would have held instead of failing the whole scan).
template <typename Record>
std::shared_ptr<Record> new_record() {
  try {
    return std::make_shared<Record>();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace kr
