#include "engine/core/records.h"

#include <cstring>
#include <deque>
#include <optional>
#include <vector>

#include "engine/core/engine_state.h"
#include "engine/core/le.h"
#include "engine/core/parent_walk.h"
#include "platform/text/natural_compare.h"

namespace kr {

uint64_t run_list_bytes(const std::vector<run>& runs, uint64_t cluster_bytes) {
  uint64_t clusters = 0, bytes = 0;
  for (const run& r : runs) {
    if (add_overflows(clusters, r.count, &clusters))
      return UINT64_MAX;
  }
  return mul_overflows(clusters, cluster_bytes, &bytes) ? UINT64_MAX : bytes;
}

bool logical_name_less::operator()(const name_ptr& a, const name_ptr& b) const {
  std::u16string_view av = a ? std::u16string_view(*a) : std::u16string_view();
  std::u16string_view bv = b ? std::u16string_view(*b) : std::u16string_view();
  return vq::text::natural_compare(av, bv) < 0;
}

void tagFileInfo::copy_common_to(tagFileInfo& copy) const {
  copy.parent = parent;
  copy.name = name;
  copy.runs = runs;
  copy.size = size;
  copy.deleted = deleted;
  copy.origin = origin;
}

tagFolderInfo::~tagFolderInfo() {
  // Releasing a deep tree would recurse once per level; dismantle the
  // subfolders we alone hold through a worklist instead.
  std::vector<std::shared_ptr<tagFolderInfo>> pending;
  for (auto& entry : folders)
    pending.push_back(std::move(entry.second));
  folders.clear();
  while (!pending.empty()) {
    std::shared_ptr<tagFolderInfo> f = std::move(pending.back());
    pending.pop_back();
    if (f && f.use_count() == 1) {
      for (auto& entry : f->folders)
        pending.push_back(std::move(entry.second));
      f->folders.clear();
    }
  }
}

// Names mostly arrive in order (a directory's entries, MFT records written
// one after another): the end is tried first, one comparison instead of a
// search, and a name that sorts earlier still goes after its equals.
void tagFolderInfo::add_file(file_map::value_type entry) {
  auto it = files.insert(files.end(), std::move(entry));
  report_file(data_insert_file, it->second, nullptr, nullptr);
}

void tagFolderInfo::add_folder(folder_map::value_type entry) {
  auto it = folders.insert(folders.end(), std::move(entry));
  report_folder(data_insert_folder, it->second, nullptr, nullptr);
}

bool find_child(const std::shared_ptr<tagFolderInfo>& folder, const name_ptr& name, bool recursive, int which,
                std::shared_ptr<tagFileInfo>* file_out, std::shared_ptr<tagFolderInfo>* folder_out) {
  if (file_out)
    file_out->reset();
  if (folder_out)
    folder_out->reset();
  if (!folder || !name)
    return false;
  // Depth first in container order, without recursion: trees from damaged
  // media can be very deep.
  std::vector<tagFolderInfo*> stack{folder.get()};
  while (!stack.empty()) {
    tagFolderInfo* f = stack.back();
    stack.pop_back();
    if (which == find_files || which == find_any) {
      auto it = f->files.lower_bound(name);  // the first of equivalent names
      if (it != f->files.end() && !f->files.key_comp()(name, it->first)) {
        if (file_out)
          *file_out = it->second;
        return true;
      }
    }
    if (which == find_folders || which == find_any) {
      auto it = f->folders.lower_bound(name);
      if (it != f->folders.end() && !f->folders.key_comp()(name, it->first)) {
        if (folder_out)
          *folder_out = it->second;
        return true;
      }
    }
    if (recursive) {
      for (auto it = f->folders.rbegin(); it != f->folders.rend(); ++it)
        stack.push_back(it->second.get());
    }
  }
  return false;
}

namespace {

// One frame of the iterative find_child_if: a folder whose subfolders are
// being searched, then its files.
struct FindFrame {
  tagFolderInfo* folder;
  tagFolderInfo::folder_map::iterator next;
};

}  // namespace

bool find_child_if(find_predicate predicate, void* user, const std::shared_ptr<tagFolderInfo>& folder,
                   std::shared_ptr<tagFileInfo>* file_out, std::shared_ptr<tagFolderInfo>* folder_out, bool recursive) {
  if (!folder || !predicate)
    return false;
  auto offer_folder = [&](tagFolderInfo* f) {
    if (!predicate(f, nullptr, user))
      return false;
    if (folder_out)
      *folder_out = f->shared_from_this();
    return true;
  };
  auto offer_files = [&](tagFolderInfo* f) {
    for (auto& entry : f->files) {
      if (predicate(nullptr, entry.second.get(), user)) {
        if (file_out)
          *file_out = entry.second;
        return true;
      }
    }
    return false;
  };
  if (offer_folder(folder.get()))
    return true;
  if (!recursive)
    return offer_files(folder.get());
  std::vector<FindFrame> stack{{folder.get(), folder->folders.begin()}};
  while (!stack.empty()) {
    FindFrame& top = stack.back();
    if (top.next != top.folder->folders.end()) {
      tagFolderInfo* child = (top.next++)->second.get();
      if (offer_folder(child))
        return true;
      stack.push_back({child, child->folders.begin()});
      continue;
    }
    tagFolderInfo* done = top.folder;
    stack.pop_back();
    if (offer_files(done))
      return true;
  }
  return false;
}

namespace {

host_fileinfo* new_host_record() {
  HostCallbacks* h = host();
  if (!h)
    return nullptr;
  auto* r = static_cast<host_fileinfo*>(h->alloc(sizeof(host_fileinfo)));
  if (!r)
    return nullptr;
  r->name = nullptr;
  std::memset(r->create_time, 0, sizeof r->create_time);
  std::memset(r->access_time, 0, sizeof r->access_time);
  std::memset(r->modify_time, 0, sizeof r->modify_time);
  r->attributes = 0;
  r->deleted = 0;
  r->context = nullptr;
  r->parent_context = nullptr;
  return r;
}

template <typename Record>
void fill_common(host_fileinfo* r, Record& item) {
  r->name = item.name ? item.name->c_str() : nullptr;
  r->deleted = item.deleted;
  r->attributes = item.attributes();
  item.times(r->create_time, r->access_time, r->modify_time);
  r->context = item.identity();
}

// One record on its way to the host, and what its parent's report needs
// should the host not know the parent yet.
struct handover {
  int operation;
  host_fileinfo* record;
  int status;
  std::optional<int> given_status;  // the status the caller chose, if any
  bool item_deleted;
  std::shared_ptr<tagFolderInfo> parent;
};

// The report of `h`'s parent, made because the host did not know it: with
// the status the caller gave, or "deleted" for the parent of a deleted item.
std::optional<handover> parent_report(const handover& h) {
  std::shared_ptr<tagFolderInfo> folder = h.parent;
  host_fileinfo* r = host() ? new_host_record() : nullptr;
  if (!r)
    return std::nullopt;
  std::optional<int> status = h.given_status;
  if (!status && h.item_deleted)
    status = directory_status_deleted;
  fill_common(r, *folder);
  std::shared_ptr<tagFolderInfo> grandparent = folder->parent.lock();
  int s = status ? *status : (grandparent ? grandparent->status : folder->status);
  r->parent_context = grandparent ? grandparent->identity() : nullptr;
  return handover{data_insert_folder, r, s, status, folder->deleted == 1, std::move(grandparent)};
}

// Hands a record over. When the host answers -1 (unknown parent), the
// parent is reported first, the same way, and the record offered once more;
// a bounded walk up the tree, so a long chain of unknown ancestors cannot
// exhaust the stack, nor a cycle of them go on for ever.
void hand_over(const handover& first) {
  HostCallbacks* h = host();
  if (!h || h->data(first.operation, first.status, first.record) != -1)
    return;
  const std::u16string_view name = first.record->name ? first.record->name : u"";
  std::vector<handover> waiting{first};  // records offered again once their parents are in
  auto offer_parent = [&waiting](const std::shared_ptr<tagFolderInfo>&) {
    std::optional<handover> report = parent_report(waiting.back());
    HostCallbacks* h = host();
    if (!report || !h || h->data(report->operation, report->status, report->record) != -1)
      return false;
    waiting.push_back(*report);
    return true;
  };
  log_cut_walk(u"report", walk_up(first.parent, folder_parent, offer_parent).end, name);
  for (auto it = waiting.rbegin(); it != waiting.rend(); ++it) {
    if (HostCallbacks* h = host())
      h->data(it->operation, it->status, it->record);
  }
}

}  // namespace

void report_file(int operation, const std::shared_ptr<tagFileInfo>& item, const int* status, void* parent_context) {
  if (!item || !host())
    return;
  host_fileinfo* r = new_host_record();
  if (!r)
    return;
  fill_common(r, *item);
  std::shared_ptr<tagFolderInfo> parent = item->parent.lock();
  int s = status ? *status : (parent ? parent->status : 0);
  r->parent_context = parent_context ? parent_context : (parent ? parent->identity() : nullptr);
  hand_over({operation, r, s, status ? std::optional<int>(*status) : std::nullopt, item->deleted == 1, parent});
}

void report_folder(int operation, const std::shared_ptr<tagFolderInfo>& folder, const int* status,
                   void* parent_context) {
  if (!folder || !host())
    return;
  host_fileinfo* r = new_host_record();
  if (!r)
    return;
  fill_common(r, *folder);
  std::shared_ptr<tagFolderInfo> parent = folder->parent.lock();
  int s = status ? *status : (parent ? parent->status : folder->status);
  r->parent_context = parent_context ? parent_context : (parent ? parent->identity() : nullptr);
  hand_over({operation, r, s, status ? std::optional<int>(*status) : std::nullopt, folder->deleted == 1, parent});
}

void publish_folder_recursive(const std::shared_ptr<tagFolderInfo>& folder, const int* status, folder_visits* visited) {
  if (!folder)
    return;
  folder_visits local;
  folder_visits& seen = visited ? *visited : local;
  // Pre-order: folder, its files, then each subfolder's subtree in order.
  std::vector<std::shared_ptr<tagFolderInfo>> stack{folder};
  while (!stack.empty()) {
    std::shared_ptr<tagFolderInfo> f = std::move(stack.back());
    stack.pop_back();
    if (!f || !seen.insert(f.get()).second)
      continue;
    report_folder(data_insert_folder, f, status, nullptr);
    for (auto& entry : f->files)
      report_file(data_insert_file, entry.second, status, nullptr);
    for (auto it = f->folders.rbegin(); it != f->folders.rend(); ++it)
      stack.push_back(it->second);
  }
}

void publish_folder_tree(const std::shared_ptr<tagFolderInfo>& folder) {
  if (!folder)
    return;
  std::deque<std::shared_ptr<tagFolderInfo>> queue;
  for (auto& entry : folder->folders)
    queue.push_back(entry.second);
  while (!queue.empty()) {
    std::shared_ptr<tagFolderInfo> f = std::move(queue.front());
    queue.pop_front();
    report_folder(data_insert_folder, f, nullptr, nullptr);
    for (auto& entry : f->folders)
      queue.push_back(entry.second);
  }
}

}  // namespace kr
