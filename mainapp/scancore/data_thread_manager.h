// The result tree: everything the scans since the last reset have found.
//
// One MultiwayTree of folders per opened volume or region (registered by the
// scan drivers with InsertOpenCtxTreeInfos), every file record keyed by its
// engine context, an index of files by extension, a running file count per
// folder node, and the change records the left-bar trees take. Records
// arrive from the engine's data callback (host_callbacks.h) as tasks of the
// DATA queue; a record is placed under the status group that its
// directory_status and deleted flag select (StatusGroupOf), below a copy of
// its folder chain in that group when the folder was first seen in another.
//
// The queries of the result views (ui_item_info.h rows, counts, sums) are
// members too (result_queries.cpp); they read the model and the engine's
// item sizes and never change the model.
//
// Threads: every member runs on the DATA thread, one call at a time, and
// takes no lock; the instance lives until the process ends. The only
// effects on other threads are the posted SetOpenCtxVolume task (queue 0)
// and the messages posted to the main window. After the user went home
// (GlobalStateManager::IsGoHome) arriving records are discarded. Records are
// freed with host_free whatever happens to them; DeleteAllData also closes
// every registered engine volume.
#pragma once

#include <json/json.h>
#include <cstdint>

#include <deque>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "mainapp/scancore/result_tree.h"
#include "mainapp/scancore/scan_sinks.h"
#include "mainapp/scancore/tree_source.h"
#include "mainapp/scancore/ui_item_info.h"

class DataThreadManager final : public ScanRecordSink {
 public:
  static DataThreadManager& GetInstance();
  DataThreadManager() = default;
  ~DataThreadManager() override;
  DataThreadManager(const DataThreadManager&) = delete;
  DataThreadManager& operator=(const DataThreadManager&) = delete;

  // A new tree for `volume`, its root named by TreeRootName, with one group
  // root per status group. Refused ("Scan_ASSERT") for a volume that has one.
  void InsertOpenCtxTreeInfos(uintptr_t volume, const TreeSource& source, int index, const std::u16string& name);

  // ScanRecordSink: the engine's records, placed in the tree of the volume
  // registered last. Duplicates and refused records are freed at once.
  void InsertFolder(int status, HostRecord record) override;
  void UpdateFolder(int status, HostRecord record) override;
  void InsertFile(int status, HostRecord record) override;
  // Files the deep scan carved by content: group 3, name lost.
  void InsertFoundFile(HostRecord record) override;
  // The file's record (its name above all) is replaced, and the file moves
  // to the index entry of its new extension; group and place stay.
  void UpdateFile(int status, HostRecord record) override;

  // Empties the model, closes every registered volume, and posts
  // WM_SCAN_DATA_CLEAR with `gone_home` (1: finished, 0: restart) to the
  // main window.
  void DeleteAllData(bool gone_home);

  std::vector<FileNodeRebuilRecord> TakeFileNodeRebuilRecords() { return Take(pending_file_nodes_); }
  std::vector<TreeNodeRebuilRecord> TakeTreeNodeRebuilRecords() { return Take(pending_tree_nodes_); }
  std::vector<TypeNodeRecord> TakeTypeNodeRecords() { return Take(pending_type_nodes_); }

  // The scan-state events, behind the records posted before them: each
  // posts WM_SCAN_STATE_CHANGED to the main window.
  void HandleSmartScanStart();
  void HandleSmartScanComplete();
  void HandleDeepScanStart();
  void HandleDeepScanFinish();
  void HandleAllScanComplete();

  // Queries (result_queries.cpp).
  size_t GetFilesCount() const { return files_.size(); }
  bool HasFiles() const { return !files_.empty(); }
  uint64_t GetAllFilesSize() const;
  uintptr_t GetFirstOpenCtx() const { return open_contexts_.empty() ? 0 : open_contexts_.front(); }
  UIItemList SelectFilesWhereFolderEqualAndSort(const ScanItemComKey& folder, int sort_state) const;
  UIItemList SelectFoldersWhereFolderEqualAndSort(const ScanItemComKey& folder, int sort_state) const;
  // Root first, the folder itself last.
  UIItemList SelectParentsFoldersWhereFolderEqual(const ScanItemComKey& folder) const;
  UIItemList SelectFilesWhereExtensionEqualAndSort(const std::u16string& extension, int sort_state) const;
  // Case-insensitive; an empty text matches every file.
  UIItemList SearchFiles(const std::u16string& text, int sort_state) const;
  std::vector<std::pair<std::u16string, uint32_t>> SelectExtensionCounts() const;
  // "其它": the extensions the catalogue does not know, the empty one too.
  std::vector<std::u16string> SelectExtensionsWhereTypeEqual(const std::u16string& category) const;
  void SumExtensionSizesAndSort(UIItemList& rows, int sort_state) const;
  // Path state and name from the file's current record.
  void RefreshItemInfos(UIItemList& rows) const;
  // A folder node: the sizes of every file below it; any other key: the
  // engine size of its context when that is a file of the model, else 0.
  uint64_t FolderTotalSize(const ScanItemComKey& key) const;

  // The previewer (preview_launch.cpp). A pair is (tree letter, item
  // context); pairs whose context is not a file of the model, or whose
  // volume is 0, are left out. Nothing starts while the engine has no
  // item_extents_json.
  using PreviewPair = std::pair<char16_t, uintptr_t>;
  // One object per file: name, size, path, where its data lies, ids.
  Json::Value BuildPreviewFileItems(const std::vector<PreviewPair>& pairs) const;
  // Double-click in a view: the usage event, then the previewer on a
  // request of the files with `active` the one shown first.
  void PreviewFiles(const std::vector<PreviewPair>& pairs, int active);
  // Builds the thumbnail request here, where the model lives, and hands only
  // its text to the IO queue (SendThumbnailRequest).
  void RequestThumbnails(const std::vector<PreviewPair>& pairs);
  // Any thread.
  static void OpenHistoryPreview();
  static void OpenResultPreview(int64_t item_id, const std::u16string& path, int64_t all, int64_t cancel);

  // Inspection (tests, tools and the previewer launch).
  const MultiwayTree* GetTree(uintptr_t volume) const;
  const FilesInfo* GetFile(uintptr_t context) const;
  // 0 for a folder with no file below it.
  int GetFileCount(const ScanItemComKey& folder) const;
  // Where the volume's tree lies; nothing for an unregistered volume.
  const TreeSource* GetTreeSource(uintptr_t volume) const;
  const std::vector<uintptr_t>& GetOpenContexts() const { return open_contexts_; }
  const std::vector<std::u16string>& GetExtensions() const { return extensions_; }

 private:
  using FileList = std::vector<std::shared_ptr<FilesInfo>>;

  // Pending change records grow by blocks, without the copies and slack of a
  // doubling vector: a million-file scan may pile them up unread.
  template <typename Record>
  static std::vector<Record> Take(std::deque<Record>& pending) {
    std::vector<Record> taken(std::make_move_iterator(pending.begin()), std::make_move_iterator(pending.end()));
    pending = {};
    return taken;
  }
  // The record's last-write time in seconds (ParseTimeText), remembered per
  // hour of the text: converting a local time asks the system's zone data.
  int64_t RecordTime(const host_fileinfo& record);

  bool AcceptRecord(const char16_t* function, const char16_t* format, int status, const HostRecord& record) const;
  MultiwayTree* CurrentTree(const char16_t* function, uintptr_t* volume) const;
  ScanItemComKey ResolveParent(MultiwayTree& tree, uintptr_t volume, uint32_t group, uintptr_t parent_context);
  void CopyFolderChain(MultiwayTree& tree, Node* source, uint32_t group);
  void IndexFile(const std::shared_ptr<FilesInfo>& file);
  void UnindexFile(const std::shared_ptr<FilesInfo>& file, const std::u16string& extension);
  void CountFileBelow(const Node& parent);
  void PostScanState(const char16_t* function, int state) const;
  void FillFileRow(UIItemInfo& row, const FilesInfo& file) const;
  // The rows of `files` (pointers to FilesInfo), in their order.
  template <typename Files>
  UIItemList FileRows(const Files& files) const;
  uint64_t ItemSize(uintptr_t context) const;

  std::map<uintptr_t, std::unique_ptr<MultiwayTree>> trees_;
  std::map<uintptr_t, std::shared_ptr<FilesInfo>> files_;
  std::vector<uintptr_t> open_contexts_;    // registration order; the last takes arriving records
  std::vector<std::u16string> extensions_;  // first appearance order
  std::map<uintptr_t, TreeSource> sources_;
  std::deque<FileNodeRebuilRecord> pending_file_nodes_;
  std::deque<TreeNodeRebuilRecord> pending_tree_nodes_;
  std::map<std::u16string, FileList> extension_index_;
  std::deque<TypeNodeRecord> pending_type_nodes_;
  std::unordered_map<ScanItemComKey, int, ScanItemComKeyHash> file_counts_;
  std::unordered_map<std::u16string, int64_t> hour_times_;  // "yyyy/mm/dd hh" -> its start in seconds
};

// IO queue: a thumbnail request's text to the running previewer's thumbnail
// window, or to a previewer started for it.
void SendThumbnailRequest(const std::string& text);

// The status group of a record ("none", 0, refuses it): directory_status 0
// files by the deleted flag (1 existing, 2 deleted), 4 is deleted, 3 name
// lost, 1 directory complete, 2 path lost.
uint32_t StatusGroupOf(int directory_status, bool deleted);

// The extension of a file name as the index keeps it: from its last dot on,
// upper case ("photo.jpg" -> ".JPG"); empty when there is no dot, or when a
// blank follows the last one.
std::u16string FileExtensionKey(std::u16string_view name);
