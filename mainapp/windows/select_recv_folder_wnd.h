// The destination picker: a modal window that shows how many files and how
// many bytes are to be recovered, lets the user choose the folder they go
// to (through the desktop's folder chooser, platform/desktop) and the
// layout of the recovered tree (a drop-down of the three layouts, at once
// in effect), and checks the folder before it closes: one the user cannot
// write into or without room for the files is refused with a line saying
// why; one on a medium being recovered from asks first. UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mainapp/scancore/tree_source.h"
#include "platform/desktop/folder_picker.h"
#include "platform/disks/machine_disks.h"
#include "platform/window/win_types.h"
#include "zuruva.h"

// Posted by the recovery start to a picker still open: it closes without a
// destination.
inline constexpr uint32_t WM_CANCEL_RECV_FOLDER = 0x2405;

// The control names the picker looks up in "xml/Wnd/SelectRecvFolderWnd.xml"
// and its layout menu in "xml/Menu/DropListMenu.xml" and
// "xml/Menu/DropListMenuItemEx.xml".
inline constexpr const char16_t* kSelectRecvFolderControls[] = {
    u"btn_close",  u"lb_counts",    u"lb_size",       u"lb_path", u"lb_dest_path",
    u"btn_browse", u"lb_dest_info", u"btn_recv_type", u"btn_ok",  u"btn_cancel"};
inline constexpr const char16_t* kDropListMenuControls[] = {u"drop_list_menu"};
inline constexpr const char16_t* kDropListMenuItemControls[] = {u"menu_item_text_lb"};

struct RecvFolderRequest {
  std::vector<TreeSource> scanned;  // where the files come from
  std::vector<char16_t> letters;    // the drive letters of the scanned volumes
  int file_count = 0;
  uint64_t required = 0;
};

class SelectRecvFolderWnd : public zuruva::tinywin {
 public:
  explicit SelectRecvFolderWnd(RecvFolderRequest request) : request_(std::move(request)) {}

  int GetWndClassName(vq::win::WndClass* wndclass) override;
  void OnStartMessage(vq::win::Hwnd hwnd) override;
  vq::win::LResult HandleMessage(uint32_t message, vq::win::WParam wparam, vq::win::LParam lparam,
                                 bool& handled) override;

  // Takes `folder` as the chosen one (what the chooser answered), checked
  // and shown.
  void Choose(const std::string& folder);
  void OnBrowse();
  void OnOk();
  void ShowLayoutMenu();
  // The chosen folder with a final '/', empty after cancel.
  const std::u16string& ResultPath() const { return result_; }

 private:
  void Close(bool keep);
  void ShowProblem();

  RecvFolderRequest request_;
  std::string chosen_;  // the folder the user chose, checked
  bool acceptable_ = false;
  std::u16string result_;
};

// Runs the picker over `owner`; the chosen folder ending with '/', or empty
// when the user cancelled or the window could not be made.
std::u16string ShowSelectRecvFolder(vq::win::Hwnd owner, const RecvFolderRequest& request);

// Tests: the folder chooser in place of the desktop's (null: the desktop's
// again), and the machine whose volumes the same-medium check reads (null:
// the volume table's).
void SetRecvFolderChooserForTesting(std::function<vq::platform::FolderPickResult()> chooser);
void SetRecvFolderMachineForTesting(std::shared_ptr<const vq::disks::Machine> machine);
