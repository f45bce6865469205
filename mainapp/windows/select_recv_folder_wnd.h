// The destination picker: a modal window that shows how many files and how
// many bytes are to be recovered, lets the user choose the folder they go
// to in a tree of this computer's places (the home folder and the mounted
// volumes, their folders read as they are opened; a place without room for
// the files is disabled), make a new folder or rename one there, and choose
// the layout of the recovered tree (a drop-down of the three layouts, at
// once in effect). It checks the folder before it closes: one the user
// cannot write into or without room is refused with a line saying why; one
// on a medium being recovered from asks first. UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mainapp/scancore/tree_source.h"
#include "platform/disks/machine_disks.h"
#include "platform/window/win_types.h"
#include "zuruva.h"

// Posted by the recovery start to a picker still open: it closes without a
// destination.
inline constexpr uint32_t WM_CANCEL_RECV_FOLDER = 0x2405;

// The control names the picker looks up in "xml/Wnd/SelectRecvFolderWnd.xml",
// its tree nodes in "xml/Views/SelectRecvFolderItem.xml" and its layout menu
// in "xml/Menu/DropListMenu.xml" and "xml/Menu/DropListMenuItemEx.xml".
inline constexpr const char16_t* kSelectRecvFolderControls[] = {u"btn_close",
                                                                u"lb_counts",
                                                                u"lb_size",
                                                                u"lb_path",
                                                                u"btn_drive_fresh",
                                                                u"folder_tree",
                                                                u"btn_new",
                                                                u"btn_recv_type",
                                                                u"btn_ok",
                                                                u"btn_cancel",
                                                                u"lb_dest_info",
                                                                u"box_rename_error",
                                                                u"btn_rename_error_close"};
inline constexpr const char16_t* kSelectRecvFolderItemControls[] = {
    u"btn_folder_status", u"folder_icon", u"rename", u"rd_rename", u"folder_name", u"folder_info", u"folder_advice"};
inline constexpr const char16_t* kDropListMenuControls[] = {u"drop_list_menu"};
inline constexpr const char16_t* kDropListMenuItemControls[] = {u"menu_item_text_lb"};

struct RecvFolderRequest {
  std::vector<TreeSource> scanned;  // where the files come from
  std::vector<char16_t> letters;    // the drive letters of the scanned volumes
  int file_count = 0;
  uint64_t required = 0;
};

// A place under "This PC": the home folder, or a mounted volume under the
// home page's name.
struct RecvFolderPlace {
  std::u16string name;
  std::string path;
};

class SelectRecvFolderWnd : public zuruva::tinywin {
 public:
  explicit SelectRecvFolderWnd(RecvFolderRequest request);
  ~SelectRecvFolderWnd() override;

  int GetWndClassName(vq::win::WndClass* wndclass) override;
  void OnStartMessage(vq::win::Hwnd hwnd) override;
  vq::win::LResult HandleMessage(uint32_t message, vq::win::WParam wparam, vq::win::LParam lparam,
                                 bool& handled) override;

  void OnOk();
  void OnNewFolder();
  void ShowLayoutMenu();
  // The chosen folder with a final '/', empty after cancel.
  const std::u16string& ResultPath() const { return result_; }

 private:
  void FillTree();
  zuruva::IBox* AddNode(zuruva::IBox* parent, const std::u16string& name, const std::string& path, bool place,
                        bool first);
  void LoadChildren(zuruva::IBox* node);
  void OnChildDoubleClick(zuruva::IBox* node, zuruva::_Msg* msg);
  void OnTreeKey(zuruva::_Msg* msg);
  zuruva::IBox* SelectedNode();
  void OnSelect();
  void Choose(const std::string& folder);
  void ShowProblem();
  void StartRename(zuruva::IBox* node);
  void CommitRename();
  void CancelRename();
  // The error strip over the tree with the language text `text_id` (a
  // rename or a new folder refused); null hides it.
  void ShowFolderError(const char16_t* text_id);
  void OnVolumesChanged();
  void Close(bool keep);
  // Seams of the .cpp for the tree's half of the window.
  static std::vector<RecvFolderPlace> Places();
  static uint64_t NowMs();

  RecvFolderRequest request_;
  std::unique_ptr<zuruva::ControlBase> template_;
  zuruva::IBox* rename_target_ = nullptr;
  uint64_t last_new_folder_ms_ = 0;
  bool new_folder_clicked_ = false;
  std::string chosen_;  // the selected folder, without its final '/'
  bool acceptable_ = false;
  std::u16string result_;
};

// The path a node of the tree stands for: its place's path joined with the
// names of the folders down to it; empty for "This PC".
std::string RecvFolderNodePath(zuruva::IBox* node);

// Runs the picker over `owner`; the chosen folder ending with '/', or empty
// when the user cancelled or the window could not be made.
std::u16string ShowSelectRecvFolder(vq::win::Hwnd owner, const RecvFolderRequest& request);

// Tests: the places under "This PC" (null: the home folder and the mounted
// volumes again), and the machine whose volumes the same-medium check reads
// (null: the volume table's).
void SetRecvFolderPlacesForTesting(std::function<std::vector<RecvFolderPlace>()> places);
void SetRecvFolderMachineForTesting(std::shared_ptr<const vq::disks::Machine> machine);
