// The choice of a folder for a folder scan: a modal window over the main
// window with a tree of four roots (Desktop, Documents, Recycle Bin, This
// PC with the disk model's volumes), folders read one level at a time as
// the user opens them. A volume change while it is open shows a notice,
// covers the tree until the disk model has reloaded, and rebuilds it.
// Tests may put their own chooser in place of the window. UI thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/desktop/folder_picker.h"
#include "platform/window/win_types.h"
#include "zuruva.h"

// The control names the picker looks up in "xml/Wnd/SelectScanFolderWnd.xml"
// and its nodes in "xml/Views/SelectScanFolderItem.xml".
inline constexpr const char16_t* kSelectScanFolderControls[] = {
    u"__close", u"btn_ok", u"btn_cancel", u"lb_select_input", u"folder_tree", u"scan_loading_box"};
inline constexpr const char16_t* kSelectScanFolderItemControls[] = {u"btn_folder_status", u"folder_icon",
                                                                    u"folder_name", u"folder_info", u"folder_advice"};

class SelectScanFolderWnd : public zuruva::tinywin {
 public:
  explicit SelectScanFolderWnd(vq::win::Hwnd owner);
  ~SelectScanFolderWnd() override;

  int GetWndClassName(vq::win::WndClass* wndclass) override;
  void OnStartMessage(vq::win::Hwnd hwnd) override;
  vq::win::LResult HandleMessage(uint32_t message, vq::win::WParam wparam, vq::win::LParam lparam,
                                 bool& handled) override;

  // Empty after Cancel or the close button; else ends with "/" (a
  // lettered root keeps its "\").
  const std::u16string& Result() const { return result_; }

 private:
  void BuildTree();
  zuruva::IBox* NewNode();
  zuruva::IBox* AddRoot(const std::u16string& text, const std::u16string& data_id, const char16_t* icon,
                        bool has_subfolders);
  void AddFolders(zuruva::IBox* parent, const std::string& folder);
  void AddChild(zuruva::IBox* parent, const std::u16string& text, const std::u16string& data_id, const char16_t* icon,
                bool has_subfolders, uint64_t free_bytes);
  void LoadChildren(zuruva::IBox* node);
  void BindNodeKeys(zuruva::IBox* node);
  void OnChildDoubleClick(zuruva::IBox* node, zuruva::_Msg* msg);
  void OnTreeKey(zuruva::_Msg* msg);
  void OnSelect();
  void OnOk();
  void Close(std::u16string result);
  void OnVolumesChanged();

  vq::win::Hwnd owner_;
  std::unique_ptr<zuruva::ControlBase> template_;
  std::u16string result_;
};

using ScanFolderChooser =
    std::function<vq::platform::FolderPickResult(vq::win::Hwnd owner, const vq::platform::FolderPickRequest& request)>;

// Runs the picker over `owner`: the chosen folder (see Result), or empty
// when the user cancelled or the window could not be made.
std::u16string ShowSelectScanFolder(vq::win::Hwnd owner);

// Whether a chosen folder stands for the recycle bin: the language text of
// the recycle bin (what the picker's recycle-bin root returns) or the
// user's trash folder, each with or without its trailing "/".
bool IsRecycleBinChoice(const std::u16string& folder);

// Tests of the home page: a chooser answering in place of the window; an
// empty one brings the window back.
void SetScanFolderChooserForTesting(ScanFolderChooser chooser);
