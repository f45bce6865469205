#include "mainapp/scancore/data_thread_manager.h"

#include <cstring>

#include "common/log_writer.h"
#include "common/text_utils.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/file_category_table.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/kr_logic_manager.h"
#include "mainapp/scancore/main_window_messages.h"
#include "platform/text/case_fold.h"
#include "platform/window/message_queue.h"

namespace {

constexpr char16_t kInsertFolderLog[] =
    u"Scan_Item path insert directory_status:%d, deleted:%d, parent context:%lld, context:%lld, name:%s";
constexpr char16_t kUpdateFolderLog[] =
    u"Scan_Item path update directory_status:%d,deleted:%d, parent context:%lld, context:%lld, name:%s";
constexpr char16_t kInsertFileLog[] =
    u"Scan_Item file insert directory_status:%d, deleted:%d, parent context:%lld, context:%lld, name:%s";
constexpr char16_t kUpdateFileLog[] =
    u"Scan_Item file update directory_status:%d, deleted:%d, parent context:%lld, context:%lld, name:%s";

uintptr_t context_of(const host_fileinfo& record) { return reinterpret_cast<uintptr_t>(record.context); }
uintptr_t parent_of(const host_fileinfo& record) { return reinterpret_cast<uintptr_t>(record.parent_context); }
std::u16string name_of(const host_fileinfo& record) { return record.name ? record.name : u""; }

// A zero-filled record for a root the tree makes itself, named `name`.
std::shared_ptr<FoldersInfo> make_root_info(uintptr_t volume, uint32_t group, uintptr_t context, uintptr_t parent,
                                            const std::u16string& name) {
  auto info = std::make_shared<FoldersInfo>();
  info->volume = volume;
  info->group = group;
  info->context = context;
  info->own_name = name;
  info->record.reset(static_cast<host_fileinfo*>(host_alloc(sizeof(host_fileinfo))));
  if (info->record) {
    std::memset(info->record.get(), 0, sizeof(host_fileinfo));
    info->record->name = info->own_name.c_str();
    info->record->context = reinterpret_cast<void*>(context);
    info->record->parent_context = reinterpret_cast<void*>(parent);
  }
  return info;
}

constexpr size_t kHourTimesKept = 4096;

bool is_group_id(uintptr_t context) { return context >= kGroupExisting && context <= kGroupPathLost; }

}  // namespace

uint32_t StatusGroupOf(int directory_status, bool deleted) {
  switch (directory_status) {
    case directory_status_normal: return deleted ? kGroupDeleted : kGroupExisting;
    case directory_status_deleted: return kGroupDeleted;
    case directory_status_name_lost: return kGroupNameLost;
    case directory_status_complete: return kGroupDirectoryComplete;
    case directory_status_path_lost: return kGroupPathLost;
    default: return 0;
  }
}

std::u16string FileExtensionKey(std::u16string_view name) {
  size_t dot = std::u16string_view::npos;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == u'\\' || name[i] == u' ')
      dot = std::u16string_view::npos;
    else if (name[i] == u'.')
      dot = i;
  }
  if (dot == std::u16string_view::npos)
    return {};
  std::u16string extension(name.substr(dot));
  for (char16_t& c : extension)
    c = vq::text::upper_case(c);
  return extension;
}

DataThreadManager& DataThreadManager::GetInstance() {
  static DataThreadManager* instance = new DataThreadManager();  // lives until the process ends
  return *instance;
}

DataThreadManager::~DataThreadManager() {
  // Rows still out there stop reading the records freed with the model.
  RowRecordGuard::Get().RetireRowsNow();
}

void DataThreadManager::InsertOpenCtxTreeInfos(uintptr_t volume, const TreeSource& source, int index,
                                               const std::u16string& name) {
  CheckRunsOn(ThreadSlot::Data, __func__);
  constexpr char16_t kFunction[] = u"DataThreadManager::InsertOpenCtxTreeInfos";
  WriteLog(kLogTrace, kFunction, __LINE__, u"current trees is %d, files is %d", trees_.size(), files_.size());
  if (trees_.count(volume) != 0) {
    WriteLog(kLogTrace, kFunction, __LINE__, u"Scan_ASSERT");
    return;
  }
  open_contexts_.push_back(volume);
  sources_[volume] = source;
  const char16_t letter = source.letter;
  ThreadPool::PostTask(ThreadSlot::UI,
                       [volume, letter] { GlobalStateManager::GetInstance().SetOpenCtxVolume(volume, letter); });

  const std::u16string root_name = TreeRootName(source, index, name);
  const ScanItemComKey root_key{volume, 0, volume};
  auto root = std::make_shared<Node>();
  root->key = root_key;
  root->data = make_root_info(volume, 0, volume, 0, root_name);
  auto tree = std::make_unique<MultiwayTree>(root);
  pending_tree_nodes_.push_back({root_key, root_key, root_name});
  const FileCategoryTable& categories = FileCategoryTable::GetInstance();
  for (uint32_t group : categories.StatusGroups()) {
    const std::u16string text = categories.GetStatusDisplayText(group);
    const ScanItemComKey key{volume, group, group};
    tree->AddChild(root_key, make_root_info(volume, group, group, volume, text), key);
    pending_tree_nodes_.push_back({root_key, key, text});
  }
  trees_[volume] = std::move(tree);
}

bool DataThreadManager::AcceptRecord(const char16_t* function, const char16_t* format, int status,
                                     const HostRecord& record) const {
  if (GlobalStateManager::GetInstance().IsGoHome()) {
    WriteLog(kLogTrace, function, __LINE__, u"give up data and clear all data thread task");
    return false;
  }
  if (!record)
    return false;
  if (VaultiqMainApp::GetInstance().IsLogsEnabled())
    WriteLog(kLogTrace, function, __LINE__, format, status, record->deleted, static_cast<int64_t>(parent_of(*record)),
             static_cast<int64_t>(context_of(*record)), name_of(*record));
  return true;
}

// The tree of the volume registered last; null (with "Scan_ASSERT") when
// there is none.
MultiwayTree* DataThreadManager::CurrentTree(const char16_t* function, uintptr_t* volume) const {
  if (open_contexts_.empty() || open_contexts_.back() == 0) {
    WriteLog(kLogTrace, function, __LINE__, u"Scan_ASSERT");
    return nullptr;
  }
  *volume = open_contexts_.back();
  const auto it = trees_.find(*volume);
  if (it == trees_.end()) {
    WriteLog(kLogTrace, function, __LINE__, u"Scan_ASSERT");
    return nullptr;
  }
  return it->second.get();
}

// The key of the node a record with `parent_context` goes below in `group`:
// the parent's node in that group; else a copy of the parent's folder chain
// from the first other group that holds it; else the group root.
ScanItemComKey DataThreadManager::ResolveParent(MultiwayTree& tree, uintptr_t volume, uint32_t group,
                                                uintptr_t parent_context) {
  const ScanItemComKey key{volume, group, parent_context};
  if (tree.Find(key))
    return key;
  for (uint32_t other : FileCategoryTable::GetInstance().StatusGroups()) {
    if (other == group)
      continue;
    if (Node* source = tree.Find({volume, other, parent_context})) {
      CopyFolderChain(tree, source, group);
      return key;
    }
  }
  return {volume, group, group};
}

// Copies `source` and its ancestors, up to the group root or the first one
// the group already holds, into `group`, top-most first; the copies share
// the folder records.
void DataThreadManager::CopyFolderChain(MultiwayTree& tree, Node* source, uint32_t group) {
  const uintptr_t volume = source->key.volume;
  std::vector<Node*> chain;
  for (Node* node = source; node; node = node->parent.lock().get()) {
    if (is_group_id(node->key.context) || node->key.context == volume || tree.Find({volume, group, node->key.context}))
      break;
    chain.push_back(node);
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const FoldersInfo& info = *(*it)->data;
    const ScanItemComKey key{volume, group, info.context};
    ScanItemComKey parent{volume, group, info.record ? parent_of(*info.record) : 0};
    if (!tree.Find(parent))
      parent = {volume, group, group};
    tree.AddChild(parent, (*it)->data, key);
    pending_tree_nodes_.push_back({parent, key, info.record ? name_of(*info.record) : u""});
  }
}

void DataThreadManager::InsertFolder(int status, HostRecord record) {
  CheckRunsOn(ThreadSlot::Data, __func__);
  constexpr char16_t kFunction[] = u"DataThreadManager::InsertFolder";
  if (!AcceptRecord(kFunction, kInsertFolderLog, status, record))
    return;
  uintptr_t volume = 0;
  MultiwayTree* tree = CurrentTree(kFunction, &volume);
  const uint32_t group = StatusGroupOf(status, record->deleted != 0);
  if (!tree || group == 0) {
    if (tree)
      WriteLog(kLogTrace, kFunction, __LINE__, u"Scan_ASSERT");
    return;
  }
  const uintptr_t context = context_of(*record);
  const ScanItemComKey key{volume, group, context};
  if (tree->Find(key))
    return;  // already there: the record goes
  auto info = std::make_shared<FoldersInfo>();
  info->volume = volume;
  info->group = group;
  info->context = context;
  info->time = RecordTime(*record);
  const std::u16string name = name_of(*record);
  const ScanItemComKey parent = ResolveParent(*tree, volume, group, parent_of(*record));
  info->record = std::move(record);
  tree->AddChild(parent, std::move(info), key);
  pending_tree_nodes_.push_back({parent, key, name});
}

void DataThreadManager::UpdateFolder(int status, HostRecord record) {
  CheckRunsOn(ThreadSlot::Data, __func__);
  constexpr char16_t kFunction[] = u"DataThreadManager::UpdateFolder";
  if (!AcceptRecord(kFunction, kUpdateFolderLog, status, record))
    return;
  uintptr_t volume = 0;
  MultiwayTree* tree = CurrentTree(kFunction, &volume);
  if (!tree)
    return;
  const uintptr_t context = context_of(*record);
  for (uint32_t group : FileCategoryTable::GetInstance().StatusGroups()) {
    if (Node* node = tree->Find({volume, group, context})) {
      pending_tree_nodes_.push_back({ScanItemComKey{}, node->key, name_of(*record)});
      const auto lock = RowRecordGuard::Get().Write();  // rows may be reading the old record
      node->data->record = std::move(record);
      return;
    }
  }
}

void DataThreadManager::InsertFile(int status, HostRecord record) {
  CheckRunsOn(ThreadSlot::Data, __func__);
  constexpr char16_t kFunction[] = u"DataThreadManager::InsertFile";
  if (!AcceptRecord(kFunction, kInsertFileLog, status, record))
    return;
  if (open_contexts_.empty()) {
    WriteLog(kLogTrace, kFunction, __LINE__, u"Scan_ASSERT");
    return;
  }
  const uintptr_t volume = open_contexts_.back();
  if (volume == 0)
    WriteLog(kLogTrace, kFunction, __LINE__, u"Scan_ASSERT");
  const uint32_t group = StatusGroupOf(status, record->deleted != 0);
  if (group == 0) {
    WriteLog(kLogTrace, kFunction, __LINE__, u"Scan_ASSERT");
    return;
  }
  const uintptr_t context = context_of(*record);
  if (files_.count(context) != 0) {
    WriteLog(kLogTrace, kFunction, __LINE__, u"Scan_ASSERT");
    return;
  }
  auto file = std::make_shared<FilesInfo>();
  file->volume = volume;
  file->group = group;
  file->context = context;
  file->status = status;
  file->time = RecordTime(*record);
  const uintptr_t parent_context = parent_of(*record);
  file->record = std::move(record);
  files_[context] = file;
  const auto tree = trees_.find(volume);
  if (tree == trees_.end())
    return;  // kept among the files only
  const ScanItemComKey parent = ResolveParent(*tree->second, volume, group, parent_context);
  pending_file_nodes_.push_back({parent, {volume, group, context}});
  const std::shared_ptr<Node> node = tree->second->AddFile(parent, file);
  IndexFile(file);
  if (node)
    CountFileBelow(*node);
}

void DataThreadManager::InsertFoundFile(HostRecord record) {
  InsertFile(directory_status_name_lost, std::move(record));
}

void DataThreadManager::UpdateFile(int status, HostRecord record) {
  CheckRunsOn(ThreadSlot::Data, __func__);
  constexpr char16_t kFunction[] = u"DataThreadManager::UpdateFile";
  if (!AcceptRecord(kFunction, kUpdateFileLog, status, record))
    return;
  const auto it = files_.find(context_of(*record));
  if (it == files_.end()) {
    WriteLog(kLogTrace, kFunction, __LINE__, u"Scan_ASSERT");
    return;
  }
  const std::shared_ptr<FilesInfo>& file = it->second;
  const std::u16string old_extension = FileExtensionKey(name_of(*file->record));
  {
    // Rows may be reading the old record, freed here.
    const auto lock = RowRecordGuard::Get().Write();
    file->record = std::move(record);
  }
  if (trees_.count(file->volume) != 0 && FileExtensionKey(name_of(*file->record)) != old_extension) {
    UnindexFile(file, old_extension);
    IndexFile(file);
  }
}

int64_t DataThreadManager::RecordTime(const host_fileinfo& record) {
  // Only the engine's own form "yyyy/mm/dd hh:mm:ss" is taken apart here;
  // zone rules change local time on whole hours at most.
  const char16_t* text = record.modify_time;
  const auto digits = [text](int from, int to) {
    for (int i = from; i < to; ++i) {
      if (text[i] < u'0' || text[i] > u'9')
        return -1;
    }
    return to - from == 2 ? (text[from] - u'0') * 10 + (text[from + 1] - u'0') : 0;
  };
  if (text[19] != 0 || text[4] != u'/' || text[7] != u'/' || text[10] != u' ' || text[13] != u':' || text[16] != u':' ||
      digits(0, 4) < 0 || digits(5, 7) < 0 || digits(8, 10) < 0 || digits(11, 13) < 0)
    return ParseTimeText(text);
  const int minutes = digits(14, 16);
  const int seconds = digits(17, 19);
  if (minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59)
    return ParseTimeText(text);
  std::u16string hour(text, 13);
  auto it = hour_times_.find(hour);
  if (it == hour_times_.end()) {
    if (hour_times_.size() >= kHourTimesKept)
      hour_times_.clear();
    it = hour_times_.emplace(hour, ParseTimeText((hour + u":00:00").c_str())).first;
  }
  return it->second == 0 ? 0 : it->second + int64_t{minutes} * 60 + seconds;
}

void DataThreadManager::IndexFile(const std::shared_ptr<FilesInfo>& file) {
  std::u16string extension = FileExtensionKey(name_of(*file->record));
  pending_type_nodes_.push_back({extension, file->volume, file->group, file->context});
  auto [entry, added] = extension_index_.try_emplace(std::move(extension));
  if (added)
    extensions_.push_back(entry->first);
  entry->second.push_back(file);
}

// Takes the file out of its old extension's entry; an entry left empty goes
// from the index and the extension list.
void DataThreadManager::UnindexFile(const std::shared_ptr<FilesInfo>& file, const std::u16string& extension) {
  const auto entry = extension_index_.find(extension);
  if (entry == extension_index_.end())
    return;
  FileList& list = entry->second;
  for (auto it = list.rbegin(); it != list.rend(); ++it) {  // renames follow inserts closely
    if (*it == file) {
      list.erase(std::next(it).base());
      break;
    }
  }
  if (list.empty()) {
    extension_index_.erase(entry);
    std::erase(extensions_, extension);
  }
}

void DataThreadManager::CountFileBelow(const Node& parent) {
  for (const Node* node = &parent; node;) {
    ++file_counts_[node->key];
    std::shared_ptr<Node> up = node->parent.lock();
    node = up.get();  // the tree keeps the parent alive
  }
}

void DataThreadManager::DeleteAllData(bool gone_home) {
  CheckRunsOn(ThreadSlot::Data, __func__);
  constexpr char16_t kFunction[] = u"DataThreadManager::DeleteAllData";
  WriteLog(kLogTrace, kFunction, __LINE__, u"start");
  // Rows the views still hold read their records, and names in the volumes
  // closed here: they stop reading before anything goes.
  RowRecordGuard::Get().RetireRowsNow();
  trees_.clear();
  files_.clear();
  file_counts_ = {};
  extensions_.clear();
  extension_index_.clear();
  for (uintptr_t volume : open_contexts_) {
    WriteLog(kLogTrace, kFunction, __LINE__, u"start close optn_ctx");
    if (g_EngineApi.close_volume)
      g_EngineApi.close_volume(reinterpret_cast<volume_handle*>(volume));
    WriteLog(kLogTrace, kFunction, __LINE__, u"finish close optn_ctx");
  }
  open_contexts_.clear();
  sources_.clear();
  pending_type_nodes_.clear();
  pending_file_nodes_.clear();
  pending_tree_nodes_.clear();
  hour_times_.clear();
  WriteLog(kLogTrace, kFunction, __LINE__, u"");
  if (const vq::win::Hwnd main = VaultiqMainApp::GetInstance().GetMainHwnd())
    vq::win::post_message(main, WM_SCAN_DATA_CLEAR, gone_home ? 1 : 0, 0);
}

void DataThreadManager::PostScanState(const char16_t* function, int state) const {
  WriteLog(kLogTrace, function, __LINE__, u"");
  if (const vq::win::Hwnd main = VaultiqMainApp::GetInstance().GetMainHwnd())
    vq::win::post_message(main, WM_SCAN_STATE_CHANGED, static_cast<vq::win::WParam>(state), 0);
}

void DataThreadManager::HandleSmartScanStart() {
  CheckRunsOn(ThreadSlot::Data, __func__);
  PostScanState(u"DataThreadManager::HandleSmartScanStart", ScanState_Scanning);
}
void DataThreadManager::HandleSmartScanComplete() {
  CheckRunsOn(ThreadSlot::Data, __func__);
  PostScanState(u"DataThreadManager::HandleSmartScanComplete", ScanState_ScanFinish);
}
void DataThreadManager::HandleDeepScanStart() {
  CheckRunsOn(ThreadSlot::Data, __func__);
  PostScanState(u"DataThreadManager::HandleDeepScanStart", ScanState_DeepScanning);
}
void DataThreadManager::HandleDeepScanFinish() {
  CheckRunsOn(ThreadSlot::Data, __func__);
  PostScanState(u"DataThreadManager::HandleDeepScanFinish", ScanState_DeepFinish);
}
void DataThreadManager::HandleAllScanComplete() {
  CheckRunsOn(ThreadSlot::Data, __func__);
  PostScanState(u"DataThreadManager::HandleAllScanComplete", ScanState_Finish);
}

const MultiwayTree* DataThreadManager::GetTree(uintptr_t volume) const {
  CheckRunsOn(ThreadSlot::Data, __func__);
  const auto it = trees_.find(volume);
  return it == trees_.end() ? nullptr : it->second.get();
}

const FilesInfo* DataThreadManager::GetFile(uintptr_t context) const {
  CheckRunsOn(ThreadSlot::Data, __func__);
  const auto it = files_.find(context);
  return it == files_.end() ? nullptr : it->second.get();
}

int DataThreadManager::GetFileCount(const ScanItemComKey& folder) const {
  CheckRunsOn(ThreadSlot::Data, __func__);
  const auto it = file_counts_.find(folder);
  return it == file_counts_.end() ? 0 : it->second;
}

const TreeSource* DataThreadManager::GetTreeSource(uintptr_t volume) const {
  CheckRunsOn(ThreadSlot::Data, __func__);
  const auto it = sources_.find(volume);
  return it == sources_.end() ? nullptr : &it->second;
}
