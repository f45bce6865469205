// The left bar's two trees on screen: the category tree (nine category
// roots, one child per extension found) and the folder tree (one root per
// opened volume or region, its status groups, then the folders found).
// Each keeps VirtualTree models, flattens their expanded part into the rows
// of a virtual list ("xml/Views/LeftBarTreeNodeItem.xml" per visible row),
// opens a clicked row in the result list through the context of
// GlobalStateManager, and carries a row's check down and up its tree into
// its selection store (FileTypeDCManager / FilePathDCManager), telling the
// open list what changed.
//
// The trees only grow during a scan and are dropped as a whole on
// ScanState_No. A record or notice naming an unknown tree or node, and a
// row index outside the visible rows (a stale row control), are ignored.
//
// UI thread only. The views are made once per process (the stores and hubs
// keep their observers for good); a left bar attaches them to its window
// and lists and detaches them when it goes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mainapp/scancore/result_tree.h"
#include "mainapp/scancore/selection_store.h"
#include "mainapp/scancore/state_observers.h"
#include "mainapp/windows/virtual_tree.h"
#include "zuruva.h"

struct ContextInfo;

// What both trees share: the list, the visible rows, the selected row and
// the answers to the list's item protocol.
class LeftBarTreeList {
 public:
  virtual ~LeftBarTreeList() = default;

  // Keeps both and, when both are there, binds the list's events through
  // the window's handler map. Null, null detaches.
  void Init(zuruva::tinywin* wnd, zuruva::IVirtualListBox* list);
  // Flattens every tree again and rebinds the list's rows.
  void Rebuild();
  const VirtualTreeRows& VisibleRows() const { return rows_; }
  int SelectedIndex() const { return selected_; }
  zuruva::IVirtualListBox* List() const { return list_; }

  // The row handlers (the list's and its rows' events).
  void ToggleExpand(int index);
  void OnItemCheck(int index, int state);
  void OnSelectRow(int index);

 protected:
  virtual void FlattenAll(VirtualTreeRows& rows) = 0;
  virtual bool MatchesContext(const VirtualTreeNode& node, const ContextInfo& context) const = 0;
  virtual void FillItem(zuruva::IBox* row, int index, const VirtualTreeNode& node) = 0;
  virtual void CheckNode(VirtualTreeNode& node, int state) = 0;
  virtual void OpenNode(const VirtualTreeNode& node) = 0;
  // Empties the visible rows and the list (ScanState_No).
  void DropRows();
  bool IsRow(int index) const { return index >= 0 && static_cast<size_t>(index) < rows_.size(); }
  // The parts every row gets: indentation, check box, count, data ids.
  void FillCommon(zuruva::IBox* row, int index, const VirtualTreeNode& node, const std::u16string& label,
                  const char16_t* icon_theme, const char16_t* expand_theme);

 private:
  void BindItemEvents(zuruva::IBox* row);
  void BindRow(zuruva::IControl* control, int index);

  zuruva::tinywin* wnd_ = nullptr;
  zuruva::IVirtualListBox* list_ = nullptr;
  VirtualTreeRows rows_;
  int selected_ = -1;
};

class VirtualTypeTreeView final : public FileTypeDCObserver,
                                  public FilterManagerObserver,
                                  public ScanSateRefreshObserver,
                                  public ContextInfoRefreshObserver,
                                  public LeftBarTreeList {
 public:
  // Made on first use and registered with the by-type store and the hubs.
  static const std::shared_ptr<VirtualTypeTreeView>& GetShared();

  // The nine category roots come with the first call.
  void AddTypeNode(const ScanItemComKey& parent, const std::u16string& name, const ScanItemComKey& key);
  // Records whose parent key is {volume, category id, extension id}.
  void AddFiles(const std::vector<FileNodeRebuilRecord>& records);
  // Room for `count` files in all at an extension's node (the model's count
  // of them), so that a large update files without regrowing the list.
  void ReserveFiles(uint32_t extension_id, size_t count);
  // The tree of a category id; null before the first extension.
  VirtualTree* Tree(uint32_t category) const;

  void DCRefreshNotify() override {}
  void DCNodeChangedNotify(const ScanItemComKey& key, int state) override;
  void DCNodeCheckNotify(const ScanItemComKey&, int) override {}
  void DCAllCheckNotify(const ScanItemComKey&, int) override {}
  void FilterManagerNotify() override {}
  void ScanStateRefreshNotify(int state) override;
  void ContextInfoRefreshNotify(uintptr_t volume, uint32_t group, uintptr_t context, uint32_t category) override;

 protected:
  void FlattenAll(VirtualTreeRows& rows) override;
  bool MatchesContext(const VirtualTreeNode& node, const ContextInfo& context) const override;
  void FillItem(zuruva::IBox* row, int index, const VirtualTreeNode& node) override;
  void CheckNode(VirtualTreeNode& node, int state) override;
  void OpenNode(const VirtualTreeNode& node) override;

 private:
  // The extension node of an extension id, with its category's tree.
  VirtualTreeNode* FindExtension(uint32_t extension_id, VirtualTree** tree) const;

  std::map<uint32_t, std::unique_ptr<VirtualTree>> trees_;
};

class VirtualPathTreeView final : public FilePathDCObserver,
                                  public FilterManagerObserver,
                                  public ScanSateRefreshObserver,
                                  public ContextInfoRefreshObserver,
                                  public LeftBarTreeList {
 public:
  // Made on first use and registered with the by-path store and the hubs.
  static const std::shared_ptr<VirtualPathTreeView>& GetShared();

  void AddRootTree(const std::u16string& name, const ScanItemComKey& key);
  void AddFolderNode(const ScanItemComKey& parent, const std::u16string& name, const ScanItemComKey& key);
  void RenameNode(const ScanItemComKey& key, const std::u16string& name);
  void AddFiles(const std::vector<FileNodeRebuilRecord>& records);
  // The tree of a volume; null when none arrived.
  VirtualTree* Tree(uintptr_t volume) const;
  VirtualTreeNode* FindNode(const ScanItemComKey& key) const;
  bool IsInSubtree(const VirtualTreeNode& node, const ScanItemComKey& key) const;

  void DCRefreshNotify() override {}
  void DCNodeChangedNotify(const ScanItemComKey& key, int state) override;
  void DCNodeCheckNotify(const ScanItemComKey&, int) override {}
  void DCAllCheckNotify(const ScanItemComKey&, int) override {}
  void FilterManagerNotify() override {}
  void ScanStateRefreshNotify(int state) override;
  void ContextInfoRefreshNotify(uintptr_t volume, uint32_t group, uintptr_t context, uint32_t category) override;

 protected:
  void FlattenAll(VirtualTreeRows& rows) override;
  bool MatchesContext(const VirtualTreeNode& node, const ContextInfo& context) const override;
  void FillItem(zuruva::IBox* row, int index, const VirtualTreeNode& node) override;
  void CheckNode(VirtualTreeNode& node, int state) override;
  void OpenNode(const VirtualTreeNode& node) override;

 private:
  void SetCheckState(VirtualTreeNode& node, int state);

  std::map<uintptr_t, std::unique_ptr<VirtualTree>> trees_;
  std::vector<uintptr_t> root_order_;
};

inline constexpr const char16_t* kLeftBarTreeNodeControls[] = {
    u"tree_node_leftbar",
    u"indentation_control_leftbar",
    u"btn_tree_node_status_leftbar",
    u"ck_select_all_child_leftbar",
    u"icon_tree_node_icon_leftbar",
    u"lb_tree_node_name_leftbar",
    u"lb_child_file_counts_leftbar",
};
