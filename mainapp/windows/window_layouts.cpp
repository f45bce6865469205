#include "mainapp/windows/window_layouts.h"

#include "mainapp/results/result_layouts.h"
#include "mainapp/windows/bitlocker_unlock_wnd.h"
#include "mainapp/windows/extern_recovery.h"
#include "mainapp/windows/filter_menus.h"
#include "mainapp/windows/function_tab.h"
#include "mainapp/windows/left_bar.h"
#include "mainapp/windows/main_wnd.h"
#include "mainapp/windows/message_tips.h"
#include "mainapp/windows/navigation_bar.h"
#include "mainapp/windows/notify_tips.h"
#include "mainapp/windows/recovery_items.h"
#include "mainapp/windows/recv_progress_tips_wnd.h"
#include "mainapp/windows/scan_bottom_bar.h"
#include "mainapp/windows/scan_folder_picker.h"
#include "mainapp/windows/scan_result_page.h"
#include "mainapp/windows/scan_top_bar.h"
#include "mainapp/windows/select_recv_folder_wnd.h"
#include "mainapp/windows/tree_views.h"
#include "mainapp/windows/user_bar.h"

std::span<const WindowLayout> ProductWindowLayouts() {
  static const WindowLayout layouts[] = {
      {u"xml/MainWnd", u"MainWnd.xml", kMainWndControls},
      {u"xml/Menu", u"MainWndMenu.xml", kMainWndMenuControls},
      {u"xml/Wnd", u"MessageTipsWnd.xml", kMessageTipsControls},
      {u"xml/Wnd", u"NotifyTipsWnd.xml", kNotifyTipsControls},
      {u"xml/Wnd", u"BitLockerUnlockWnd.xml", kBitLockerUnlockControls},
      {u"xml/MainWnd", u"MainWndFunctionTab.xml", kFunctionTabControls},
      {u"xml/MainWnd", u"MainWndLocalRecovery.xml", kLocalRecoveryControls},
      {u"xml/Views", u"RecoveryDriveItem.xml", kRecoveryDriveItemControls},
      {u"xml/Views", u"RecoveryFastItem.xml", kRecoveryFastItemControls},
      {u"xml/Wnd", u"RecvProgressTipsWnd.xml", kRecvProgressTipsControls},
      {u"xml/Wnd", u"SelectRecvFolderWnd.xml", kSelectRecvFolderControls},
      {u"xml/Views", u"SelectRecvFolderItem.xml", kSelectRecvFolderItemControls},
      {u"xml/Menu", u"DropListMenu.xml", kDropListMenuControls},
      {u"xml/Menu", u"DropListMenuItemEx.xml", kDropListMenuItemControls},
      {u"xml/Wnd", u"SelectScanFolderWnd.xml", kSelectScanFolderControls},
      {u"xml/Views", u"SelectScanFolderItem.xml", kSelectScanFolderItemControls},
      {u"xml/MainWnd", u"MainWndScanTypeResult.xml", kScanTypeResultControls},
      {u"xml/MainWnd", u"MainWndScanPathResult.xml", kScanPathResultControls},
      {u"xml/MainWnd", u"MainWndVirtualListListContainer.xml", kVirtualListControls},
      {u"xml/MainWnd", u"MainWndVirtualIconListContainer.xml", kVirtualIconControls},
      {u"xml/Views", u"ScanResultFileListItem.xml", kResultListItemControls},
      {u"xml/Views", u"ScanResultFileIconItem.xml", kResultIconItemControls},
      {u"xml/MainWnd", u"MainWndNavigationBar.xml", kNavigationBarControls},
      {u"xml/MainWnd", u"MainWndExternRecovery.xml", kExternRecoveryControls},
      {u"xml/Views", u"NoResultView.xml", kNoResultViewControls},
      {u"xml/UserBar", u"UserBar.xml", kUserBarControls},
      {u"xml/MainWnd", u"MainWndTopBar.xml", kTopBarControls},
      {u"xml/MainWnd", u"MainWndBottomBar.xml", kBottomBarControls},
      {u"xml/MainWnd", u"MainWndScanResult.xml", kScanResultControls},
      {u"xml/Views", u"FileResultScanning.xml", kFileResultScanningControls},
      {u"xml/MainWnd", u"MainWndSearchResult.xml", kSearchResultControls},
      {u"xml/Filter", u"FilterFileType.xml", kFilterFileTypeControls},
      {u"xml/Filter", u"FilterModifyTime.xml", kFilterModifyTimeControls},
      {u"xml/Filter", u"FilterFileSize.xml", kFilterFileSizeControls},
      {u"xml/Filter", u"FilterAdvance.xml", kFilterAdvanceControls},
      {u"xml/MainWnd", u"MainWndLeftBar.xml", kLeftBarControls},
      {u"xml/Views", u"LeftBarTreeNodeItem.xml", kLeftBarTreeNodeControls},
  };
  return layouts;
}
