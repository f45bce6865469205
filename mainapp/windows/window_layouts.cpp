#include "mainapp/windows/window_layouts.h"

#include "mainapp/windows/function_tab.h"
#include "mainapp/windows/main_wnd.h"
#include "mainapp/windows/message_tips.h"
#include "mainapp/windows/notify_tips.h"
#include "mainapp/windows/recovery_items.h"

std::span<const WindowLayout> ProductWindowLayouts() {
  static const WindowLayout layouts[] = {
      {u"xml/MainWnd", u"MainWnd.xml", kMainWndControls},
      {u"xml/Menu", u"MainWndMenu.xml", kMainWndMenuControls},
      {u"xml/Wnd", u"MessageTipsWnd.xml", kMessageTipsControls},
      {u"xml/Wnd", u"NotifyTipsWnd.xml", kNotifyTipsControls},
      {u"xml/MainWnd", u"MainWndFunctionTab.xml", kFunctionTabControls},
      {u"xml/MainWnd", u"MainWndLocalRecovery.xml", kLocalRecoveryControls},
      {u"xml/Views", u"RecoveryDriveItem.xml", kRecoveryDriveItemControls},
      {u"xml/Views", u"RecoveryFastItem.xml", kRecoveryFastItemControls},
  };
  return layouts;
}
