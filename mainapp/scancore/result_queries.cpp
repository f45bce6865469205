// The result views' queries of DataThreadManager: rows, counts and sums,
// read from the model on the DATA thread.
#include <algorithm>
#include <list>

#include "common/log_writer.h"
#include "mainapp/foundation/file_type_catalogue.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/scancore/data_thread_manager.h"
#include "mainapp/scancore/kr_logic_manager.h"
#include "platform/text/case_fold.h"
#include "platform/text/utf.h"

namespace {

bool path_known(int status) { return status != directory_status_path_lost && status != directory_status_name_lost; }

void sort_rows(UIItemList& rows, int sort_state) {
  if (rows.size() >= 2)
    ResultSorter::GetInstance().Sort(rows, sort_state);
}

std::u16string folded(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out)
    c = vq::text::fold_case(c);
  return out;
}

// Whether `name` holds `wanted` (already folded), compared folded; no copy
// of the name, since a search reads every name of the tree.
bool contains_folded(const char16_t* name, const std::u16string& wanted) {
  if (wanted.empty())
    return true;
  if (!name)
    return false;
  for (const char16_t* start = name; *start; ++start) {
    size_t i = 0;
    while (i < wanted.size() && start[i] && vq::text::fold_case(start[i]) == wanted[i])
      ++i;
    if (i == wanted.size())
      return true;
  }
  return false;
}

}  // namespace

uint64_t DataThreadManager::ItemSize(uintptr_t context) const {
  return g_EngineApi.item_size ? g_EngineApi.item_size(reinterpret_cast<void*>(context)) : 0;
}

// Only what opening a list needs: the texts are read from the record when a
// row is shown (UIItemInfo), so nothing here touches the record itself.
void DataThreadManager::FillFileRow(UIItemInfo& row, const FilesInfo& file) const {
  row.kind = kItemKindFile;
  row.key = {file.volume, file.group, file.context};
  row.ReadFrom(&file.record);
  row.size = ItemSize(file.context);
  row.time = file.time;
  row.path_known = path_known(file.status);
}

// The rows of a list come in blocks of kRowsPerBlock, each one allocation:
// an extension of 100 000 files would otherwise cost as many trips through
// the allocator here, and again when the UI thread lets them go. Blocks stay
// small (some 80 KB), so the allocator keeps them in its heap and a list
// that was let go leaves memory for the next one; one block per list would
// be fresh memory at every opening. A row handed on keeps its block alive.
template <typename Files>
UIItemList DataThreadManager::FileRows(const Files& files) const {
  constexpr size_t kRowsPerBlock = 512;
  UIItemList rows;
  rows.reserve(files.size());
  std::shared_ptr<UIItemInfo[]> block;
  UIItemInfo* next = nullptr;
  const UIItemInfo* end = nullptr;
  for (const auto& file : files) {
    if (next == end) {
      const size_t count = std::min(kRowsPerBlock, files.size() - rows.size());
      block = std::make_shared<UIItemInfo[]>(count);
      next = block.get();
      end = next + count;
    }
    FillFileRow(*next, *file);
    rows.emplace_back(block, next++);
  }
  return rows;
}

uint64_t DataThreadManager::GetAllFilesSize() const {
  CheckRunsOn(ThreadSlot::Data, __func__);
  uint64_t total = 0;
  for (const auto& [context, file] : files_)
    total += ItemSize(context);
  return total;
}

UIItemList DataThreadManager::SelectFilesWhereFolderEqualAndSort(const ScanItemComKey& folder, int sort_state) const {
  CheckRunsOn(ThreadSlot::Data, __func__);
  UIItemList rows;
  if (folder.volume == 0) {
    WriteLog(kLogTrace, u"DataThreadManager::SelectFilesWhereFolderEqualAndSort", __LINE__, u"Scan_ASSERT");
    return rows;
  }
  const MultiwayTree* tree = GetTree(folder.volume);
  const Node* node = tree ? tree->Find(folder) : nullptr;
  if (!node)
    return rows;
  rows = FileRows(node->files);
  sort_rows(rows, sort_state);
  return rows;
}

UIItemList DataThreadManager::SelectFoldersWhereFolderEqualAndSort(const ScanItemComKey& folder, int sort_state) const {
  CheckRunsOn(ThreadSlot::Data, __func__);
  constexpr char16_t kFunction[] = u"DataThreadManager::SelectFoldersWhereFolderEqualAndSort";
  UIItemList rows;
  if (folder.volume == 0) {
    WriteLog(kLogTrace, kFunction, __LINE__, u"Scan_ASSERT");
    return rows;
  }
  const MultiwayTree* tree = GetTree(folder.volume);
  const Node* node = tree ? tree->Find(folder) : nullptr;
  if (!node)
    return rows;
  for (const auto& child : node->children) {
    if (GetFileCount(child->key) <= 0)
      continue;  // nothing to recover below it
    auto row = std::make_shared<UIItemInfo>();
    if (child->data)
      row->ReadFrom(&child->data->record);
    row->kind = kItemKindFolder;
    row->key = child->key;
    if (const std::shared_ptr<Node> parent = child->parent.lock())
      row->SetParentKey(parent->key);
    else
      WriteLog(kLogTrace, kFunction, __LINE__, u"Scan_ASSERT");
    row->size = FolderTotalSize(child->key);
    row->time = child->data ? child->data->time : 0;
    rows.push_back(std::move(row));
  }
  sort_rows(rows, sort_state);
  return rows;
}

uint64_t DataThreadManager::FolderTotalSize(const ScanItemComKey& key) const {
  CheckRunsOn(ThreadSlot::Data, __func__);
  const MultiwayTree* tree = key.volume != 0 ? GetTree(key.volume) : nullptr;
  const Node* start = tree ? tree->Find(key) : nullptr;
  if (!start)  // the engine knows sizes of files only
    return files_.count(key.context) != 0 ? ItemSize(key.context) : 0;
  uint64_t total = 0;
  std::vector<const Node*> pending{start};  // no recursion: folder chains may be deep
  while (!pending.empty()) {
    const Node* node = pending.back();
    pending.pop_back();
    for (const auto& file : node->files)
      total += ItemSize(file->context);
    for (const auto& child : node->children)
      pending.push_back(child.get());
  }
  return total;
}

UIItemList DataThreadManager::SelectParentsFoldersWhereFolderEqual(const ScanItemComKey& folder) const {
  CheckRunsOn(ThreadSlot::Data, __func__);
  if (folder.volume == 0) {
    WriteLog(kLogTrace, u"DataThreadManager::SelectParentsFoldersWhereFolderEqual", __LINE__, u"Scan_ASSERT");
    return {};
  }
  const MultiwayTree* tree = GetTree(folder.volume);
  std::list<std::shared_ptr<UIItemInfo>> chain;
  std::shared_ptr<Node> node;  // keeps the parent being looked at
  for (const Node* at = tree ? tree->Find(folder) : nullptr; at;) {
    auto row = std::make_shared<UIItemInfo>();
    row->key = at->key;
    if (at->data)
      row->ReadFrom(&at->data->record);
    row->time = at->data ? at->data->time : 0;
    chain.push_front(std::move(row));
    node = at->parent.lock();
    at = node.get();
  }
  return UIItemList(chain.begin(), chain.end());
}

UIItemList DataThreadManager::SelectFilesWhereExtensionEqualAndSort(const std::u16string& extension,
                                                                    int sort_state) const {
  CheckRunsOn(ThreadSlot::Data, __func__);
  UIItemList rows;
  std::u16string key = extension;
  for (char16_t& c : key)
    c = vq::text::upper_case(c);
  const auto entry = extension_index_.find(key);
  if (entry == extension_index_.end())
    return rows;
  rows = FileRows(entry->second);
  sort_rows(rows, sort_state);
  return rows;
}

UIItemList DataThreadManager::SearchFiles(const std::u16string& text, int sort_state) const {
  CheckRunsOn(ThreadSlot::Data, __func__);
  const std::u16string wanted = folded(text);
  std::vector<const FilesInfo*> found;
  for (const auto& [context, file] : files_) {
    if (contains_folded(file->record ? file->record->name : nullptr, wanted))
      found.push_back(file.get());
  }
  UIItemList rows = FileRows(found);
  sort_rows(rows, sort_state);
  return rows;
}

std::vector<std::pair<std::u16string, uint32_t>> DataThreadManager::SelectExtensionCounts() const {
  CheckRunsOn(ThreadSlot::Data, __func__);
  std::vector<std::pair<std::u16string, uint32_t>> counts;
  for (const std::u16string& extension : extensions_) {
    const auto entry = extension_index_.find(extension);
    if (entry != extension_index_.end())
      counts.emplace_back(extension, static_cast<uint32_t>(entry->second.size()));
  }
  return counts;
}

std::vector<std::u16string> DataThreadManager::SelectExtensionsWhereTypeEqual(const std::u16string& category) const {
  CheckRunsOn(ThreadSlot::Data, __func__);
  std::vector<std::u16string> selected;
  const CatalogueMap& categories = ExtensionCategoryMap();
  const bool other = vq::text::equals_ignore_case(category, kCategoryOther);
  for (const std::u16string& extension : extensions_) {
    const auto known = categories.find(extension);
    if (other ? known == categories.end()
              : known != categories.end() && vq::text::equals_ignore_case(known->second, category))
      selected.push_back(extension);
  }
  return selected;
}

void DataThreadManager::SumExtensionSizesAndSort(UIItemList& rows, int sort_state) const {
  CheckRunsOn(ThreadSlot::Data, __func__);
  for (const auto& row : rows) {
    uint64_t total = 0;
    if (const auto entry = extension_index_.find(row->Name()); entry != extension_index_.end()) {
      for (const auto& file : entry->second)
        total += ItemSize(file->context);
    }
    row->size = total;
  }
  sort_rows(rows, sort_state);
}

void DataThreadManager::RefreshItemInfos(UIItemList& rows) const {
  CheckRunsOn(ThreadSlot::Data, __func__);
  for (const auto& row : rows) {
    const auto it = files_.find(row->key.context);
    if (it == files_.end())
      continue;
    if (path_known(it->second->status))
      row->path_known = true;
    row->ReadFrom(&it->second->record);
  }
}
