#include "mainapp/windows/scan_folder_picker.h"

#include <utility>

#include "common/app_paths.h"
#include "common/log_writer.h"
#include "platform/desktop/modal_folder_pick.h"
#include "platform/folders/folders.h"
#include "platform/text/utf.h"
#include "zuruva/core/lang_table.h"

namespace {

ScanFolderChooser& TestChooser() {
  static ScanFolderChooser chooser;
  return chooser;
}

vq::platform::FolderPickResult PickOnDesktop(vq::win::Hwnd owner, const vq::platform::FolderPickRequest& request) {
  return vq::platform::pick_folder_modal(*vq::platform::make_desktop_folder_picker(), request, owner);
}

std::u16string WithoutTrailingSlash(std::u16string path) {
  while (path.size() > 1 && path.back() == u'/')
    path.pop_back();
  return path;
}

}  // namespace

std::u16string ShowSelectScanFolder(vq::win::Hwnd owner) {
  vq::platform::FolderPickRequest request;
  request.title = vq::text::to_utf8(zuruva::GetLangText(u"STRID_SELECT_FOLDER_TITLE"));
  request.start_folder = vq::text::to_utf8(GetDesktopFolder());
  const ScanFolderChooser& chooser = TestChooser();
  const vq::platform::FolderPickResult result = chooser ? chooser(owner, request) : PickOnDesktop(owner, request);
  switch (result.status) {
    case vq::platform::FolderPickStatus::chosen: break;
    case vq::platform::FolderPickStatus::cancelled: return {};
    case vq::platform::FolderPickStatus::unavailable:
      WriteLog(kLogWarn, u"ShowSelectScanFolder", __LINE__, u"no folder chooser could be shown");
      return {};
  }
  if (result.folder.empty())
    return {};
  std::u16string folder = vq::text::from_utf8(result.folder);
  if (folder.back() != u'/')
    folder.push_back(u'/');
  return folder;
}

bool IsRecycleBinChoice(const std::u16string& folder) {
  const std::u16string bare = WithoutTrailingSlash(folder);
  if (vq::text::equals_ignore_case(bare, zuruva::GetLangText(u"STRID_LOCAL_RECOVERY_RECYCLE_BIN")))
    return true;
  // The desktop's trash: its folder or the folder of the files in it.
  const std::u16string trash = vq::text::from_utf8(vq::platform::xdg_data_home()) + u"/Trash";
  return bare == trash || bare == trash + u"/files";
}

void SetScanFolderChooserForTesting(ScanFolderChooser chooser) { TestChooser() = std::move(chooser); }
