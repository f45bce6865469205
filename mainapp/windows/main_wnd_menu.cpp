// MainWnd: the main menu behind the menu button, closing, and the update
// check.
#include <algorithm>
#include <string>
#include <vector>

#include "common/app_settings.h"
#include "common/log_writer.h"
#include "mainapp/scancore/data_thread_manager.h"
#include "mainapp/windows/main_wnd.h"
#include "mainapp/windows/message_tips.h"
#include "mainapp/windows/process_end.h"
#include "mainapp/windows/update_check.h"
#include "platform/window/window.h"
#include "zuruva/core/control_base.h"
#include "zuruva/core/text_utils.h"

using namespace vq::win;

namespace {

// The menu's language items and the setting each stands for.
struct LanguageItem {
  const char16_t* item;
  const char16_t* icon;
  int language;
};
constexpr LanguageItem kLanguageItems[] = {
    {u"language_ch", u"menu_item_icon_language_ch", kLanguageChinese},
    {u"language_en", u"menu_item_icon_language_en", kLanguageEnglish},
    {u"language_ru", u"menu_item_icon_language_ru", kLanguageRussian},
};

bool SameName(std::u16string_view a, std::u16string_view b) { return zuruva::ToLower(a) == zuruva::ToLower(b); }

// The items take their width from their text, so a language with longer
// texts widens the menu; each then gets the widest one's width, so the hot
// item's fill spans the menu.
void GiveItemsOneWidth(zuruva::IMenuBox* menu) {
  constexpr int kUnbounded = 99999;
  int widest = 0;
  for (int i = 0; i < menu->GetCount(); ++i) {
    if (auto* item = dynamic_cast<zuruva::ControlBase*>(menu->GetItemAt(i)))
      widest = std::max(widest, item->EstimateSize(zuruva::Size{kUnbounded, kUnbounded}).cx);
  }
  for (int i = 0; i < menu->GetCount(); ++i)
    menu->GetItemAt(i)->SetWidth(widest);
}

}  // namespace

void MainWnd::ShowMainMenu(zuruva::IControl* anchor) {
  if (anchor == nullptr)
    return;
  zuruva::IMenuBox* menu = zuruva::CreateMenu(u"xml/Menu", u"MainWndMenu.xml", nullptr, hwnd_);
  if (menu == nullptr)
    return;
  GiveItemsOneWidth(menu);
  zuruva::Rect place;
  anchor->GetPos(&place, true);
  Point corner{place.left, place.bottom};
  client_to_screen(hwnd_, &corner);
  const int language = ReadLanguageSetting();
  for (const LanguageItem& item : kLanguageItems) {
    zuruva::IControl* icon = item.language == language ? menu->FindControl(item.icon) : nullptr;
    if (icon != nullptr)
      icon->ApplyTheme(u"theme_menu_item_lan_selected_icon");
  }
  const std::u16string chosen = zuruva::TrackMenu(menu, 0, corner.x, corner.y + 2, hwnd_, 0);
  if (SameName(chosen, u"update")) {
    CheckUpdate(false);
  } else if (SameName(chosen, u"history")) {
    DataThreadManager::OpenHistoryPreview();
  } else {
    for (const LanguageItem& item : kLanguageItems) {
      if (!SameName(chosen, item.item) || item.language == language)
        continue;
      WriteLanguageSetting(item.language);
      MessageTipsParam param(u"", zuruva::GetLangText(u"STRID_OK"),
                             zuruva::GetLangText(u"STRID_MAINWND_MENU_LAN_CHANGE_TOAST"));
      param.icon = kTipsIconBlueInfo;
      ShowMessageTips(hwnd_, param);
    }
  }
}

MessageTipsParam MakeCloseConfirmation() {
  const std::u16string exit = zuruva::GetLangText(u"STRID_EXIT_PROCESS");
  std::vector<MessageTipsLine> lines = {
      {zuruva::FormatString(zuruva::GetLangText(u"STRID_SURE_TODO").c_str(), exit.c_str()) + u"\n", u"color_333333"},
      {zuruva::GetLangText(u"STRID_SCAN_RESULT_TIPS1"), u"color_333333"},
      {zuruva::GetLangText(u"STRID_SCAN_RESULT_TIPS2"), u"color_ff0000"},
      {zuruva::GetLangText(u"STRID_SCAN_RESULT_TIPS3"), u"color_333333"},
  };
  return MessageTipsParam(exit, zuruva::GetLangText(u"STRID_RECOVERY_IMMEDIATELY"), std::move(lines));
}

void MainWnd::btnCloseClick() {
  if (ShowsPage(1)) {
    WriteLog(kLogTrace, u"MainWnd::btnCloseClick", __LINE__, u"user click close btn");
    if (ShowMessageTips(hwnd_, MakeCloseConfirmation()) != kTipsResultCancel)
      return;
    WriteLog(kLogTrace, u"MainWnd::btnCloseClick", __LINE__, u"user sure click close btn");
  }
  EndProcessNow(0);
}

void MainWnd::CheckUpdate(bool silent) {
  // Missing or not loadable: no check and no word.
  if (LoadUpdateAgent())
    CallUpdateAgent(MakeUpdateCheckParams(silent));
}
