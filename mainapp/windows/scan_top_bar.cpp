#include "mainapp/windows/scan_top_bar.h"

#include <string>
#include <utility>

#include "common/log_writer.h"
#include "mainapp/foundation/file_type_catalogue.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/scancore/data_thread_manager.h"
#include "mainapp/scancore/file_category_table.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/scan_state.h"
#include "mainapp/windows/filter_menus.h"
#include "mainapp/windows/main_wnd.h"
#include "mainapp/windows/scan_page.h"
#include "mainapp/windows/scan_page_support.h"
#include "platform/text/wformat.h"
#include "zuruva/core/events.h"
#include "zuruva/core/lang_table.h"

namespace {

// The rich edit raises it when its text changed.
constexpr int kEventTextChanged = 42;

void SetTextAndTip(zuruva::ILabel* label, const std::u16string& text) {
  label->SetText(text.c_str());
  label->SetToolTipText(text.c_str());
}

// A back button: enabled with "Go Back" as its tooltip, or disabled without.
void SetBack(zuruva::IButton* button, bool enabled) {
  button->SetEnabled(enabled);
  button->SetToolTipText(enabled ? zuruva::GetLangString(u"STRID_GOBACK_UP") : u"");
}

}  // namespace

UIItemList TypeLevelsOf(uint32_t id) {
  const FileCategoryTable& table = FileCategoryTable::GetInstance();
  const auto level = [](uint32_t key, std::u16string name) {
    auto item = std::make_shared<UIItemInfo>();
    item->key = ScanItemComKey{0, 0, key};
    item->SetName(std::move(name));
    return item;
  };
  const std::u16string word = table.GetTypeKey(id);
  if (FileCategoryTable::IsCategoryId(id))
    return {level(id, word)};
  if (word.empty())
    return {};
  const std::u16string category = GetFileCategory(word);
  const uint32_t category_id = table.GetTypeId(category);
  if (category_id == 0)
    return {};
  return {level(category_id, category), level(id, word)};
}

bool MainWndTopBar::Init(zuruva::tinywin* wnd, zuruva::IBox* container) {
  root_ = LoadPartLayout(container, u"xml/MainWnd/MainWndTopBar.xml");
  if (wnd == nullptr || root_ == nullptr)
    return false;
  wnd_ = wnd;
  container_ = container;
  FindControls();
  BindEvents();
  return true;
}

void MainWndTopBar::FindControls() {
  edit_search_ = root_->FindRichEdit(u"edit_search_input_topbar");
  icon_type_ = root_->FindControl(u"icon_navigation_type_topbar");
  left_group_ = root_->FindTabBox(u"left_control_group_topbar");
  btn_path_back_ = root_->FindButton(u"btn_path_goback_topbar");
  btn_type_back_ = root_->FindButton(u"btn_type_goback_topbar");
  btn_filter_ = root_->FindButton(u"btn_filter_topbar");
  btn_icon_ = root_->FindButton(u"btn_icon_topbar");
  btn_list_ = root_->FindButton(u"btn_list_topbar");
  btn_cancel_edit_ = root_->FindButton(u"btn_cancel_edit");
  lb_search_statistics_ = root_->FindLabel(u"lb_search_statistics_topbar");
  lb_paths_ = root_->FindLabel(u"lb_paths_topbar");
  lb_types_ = root_->FindLabel(u"lb_types_topbar");
  sub_topbar_ = root_->FindBox(u"sub_topbar");
}

void MainWndTopBar::BindEvents() {
  const auto click = [this](zuruva::IControl* control, const std::function<void()>& action) {
    if (control != nullptr)
      wnd_->BindControl(control, zuruva::EVENT_CLICK, [action](zuruva::_Msg*) { action(); });
  };
  click(btn_icon_, [] {
    GlobalStateManager::GetInstance().ResetSortState();
    GlobalStateManager::GetInstance().SetScanResultDisplayMode(1);
  });
  click(btn_list_, [] {
    GlobalStateManager::GetInstance().ResetSortState();
    GlobalStateManager::GetInstance().SetScanResultDisplayMode(0);
  });
  click(btn_cancel_edit_, [this] { LeaveSearch(true); });
  click(btn_path_back_, [this] { OnPathGoBack(); });
  click(btn_type_back_, [this] { OnTypeGoBack(); });
  click(btn_filter_, [this] { OnFilterButtonClick(); });
  if (edit_search_ != nullptr) {
    wnd_->BindControl(edit_search_, zuruva::EVENT_RETURN, [this](zuruva::_Msg*) { OnSearchReturn(); });
    wnd_->BindControl(edit_search_, zuruva::EVENT_SETFOCUS,
                      [this](zuruva::_Msg*) { SetBoxTheme(u"theme_box_select_border"); });
    wnd_->BindControl(edit_search_, zuruva::EVENT_KILLFOCUS,
                      [this](zuruva::_Msg*) { SetBoxTheme(u"theme_box_normal_border"); });
    wnd_->BindControl(edit_search_, kEventTextChanged, [this](zuruva::_Msg*) { OnSearchTextChanged(); });
  }
  for (const char16_t* home : {u"btn_path_home_topbar", u"btn_type_home_topbar"})
    wnd_->Bind(home, zuruva::EVENT_CLICK,
               [this](zuruva::_Msg*) { root_->SendNotify(NOTIFY_RUN_COMMAND, CMD_GO_HOME, 0); });
  wnd_->Bind(u"btn_return_to_scan_topbar", zuruva::EVENT_CLICK, [this](zuruva::_Msg*) { LeaveSearch(false); });
  BindFilterRow();
}

// The filter row: each anchor opens its pop-up below it; Reset resets all.
void MainWndTopBar::BindFilterRow() {
  using Show = bool (*)(zuruva::IBox*);
  const std::pair<const char16_t*, Show> anchors[] = {{u"file_type_filter", &FilterFileTypeMenu::Show},
                                                      {u"modify_time_filter", &FilterModifyTimeMenu::Show},
                                                      {u"file_size_filter", &FilterSizeMenu::Show},
                                                      {u"advance_filter", &FilterAdvanceMenu::Show}};
  for (const auto& entry : anchors) {
    const Show show = entry.second;
    if (zuruva::IBox* anchor = root_->FindBox(entry.first))
      wnd_->BindControl(anchor, zuruva::EVENT_CLICK, [anchor, show](zuruva::_Msg*) { (void)show(anchor); });
  }
  if (zuruva::IControl* reset = root_->FindControl(u"btn_filter_remove"))
    wnd_->BindControl(reset, zuruva::EVENT_CLICK, [](zuruva::_Msg*) { ResetFilters(); });
}

void MainWndTopBar::ResetFilters() {
  FilterSizeMenu::Reset();
  FilterAdvanceMenu::Reset();
  FilterFileTypeMenu::Reset();
  FilterModifyTimeMenu::Reset();
}

void MainWndTopBar::SetBoxTheme(const char16_t* theme) {
  if (zuruva::IControl* box = root_->FindControl(u"edit_search_input_container_topbar"); box != nullptr)
    box->ApplyTheme(theme);
}

void MainWndTopBar::LeaveSearch(bool focus) {
  if (edit_search_ != nullptr) {
    edit_search_->SetText(u"");
    if (focus)
      edit_search_->SetFocus();
  } else if (focus) {
    return;  // the cancel button acts only with its edit
  }
  root_->SendNotify(NOTIFY_RUN_COMMAND, CMD_LEAVE_SEARCH, 0);
}

void MainWndTopBar::SetSearchStatistics(int count) {
  if (lb_search_statistics_ != nullptr)
    lb_search_statistics_->SetText(vq::text::wformat(zuruva::GetLangText(u"STRID_SEARCH_STATISTICS"), count).c_str());
}

void MainWndTopBar::OnSearchReturn() {
  SendUsageEvent(u"fileSearch", u"click", u"");
  const std::u16string text = edit_search_ != nullptr ? edit_search_->GetText() : u"";
  if (text.empty()) {
    root_->SendNotify(NOTIFY_RUN_COMMAND, CMD_LEAVE_SEARCH, 0);
    return;
  }
  SetSearchStatistics(0);
  root_->SendNotify(NOTIFY_SEARCH, 0, reinterpret_cast<vq::win::LParam>(text.c_str()));
}

void MainWndTopBar::OnSearchTextChanged() {
  if (edit_search_ != nullptr && btn_cancel_edit_ != nullptr)
    btn_cancel_edit_->SetVisible(edit_search_->GetText()[0] != u'\0');
}

void MainWndTopBar::ScanResultShowTypeRefreshNotify(int show_type) {
  static constexpr const char16_t* kPages[] = {u"scan_type_result", u"scan_path_result", u"scan_search_result"};
  if (left_group_ != nullptr && show_type >= 0 && show_type <= 2)
    left_group_->SelectItem(kPages[show_type]);
}

void MainWndTopBar::ScanResultDisplayModeRefreshNotify(int mode) {
  if (btn_icon_ == nullptr || btn_list_ == nullptr || (mode != 0 && mode != 1))
    return;
  const bool icons = mode == 1;
  btn_icon_->SetEnabled(!icons);
  btn_icon_->ApplyTheme(icons ? u"theme_style_icon_btn_selected_24" : u"theme_style_icon_btn_24");
  btn_list_->SetEnabled(icons);
  btn_list_->ApplyTheme(icons ? u"theme_style_list_btn_24" : u"theme_style_list_btn_selected_24");
}

void MainWndTopBar::ScanStateRefreshNotify(int state) {
  WriteLog(kLogTrace, u"MainWndTopBar::ScanStateRefreshNotify", __LINE__, u"%s", ScanStateName(state));
  if (state != ScanState_No)
    return;
  SetSearchStatistics(0);
  ResetFilters();
  if (lb_paths_ == nullptr || btn_path_back_ == nullptr || edit_search_ == nullptr || btn_type_back_ == nullptr)
    return;
  SetTextAndTip(lb_paths_, u"");
  SetBack(btn_path_back_, false);
  SetBack(btn_type_back_, false);
  edit_search_->SetText(u"");
}

void MainWndTopBar::ShowVolumeRoot() {
  if (btn_path_back_ == nullptr || lb_paths_ == nullptr)
    return;
  SetBack(btn_path_back_, false);
  SetTextAndTip(lb_paths_, zuruva::GetLangText(u"STRID_DISK_VOLUME_PATH"));
}

void MainWndTopBar::ContextInfoRefreshNotify(uintptr_t volume, uint32_t group, uintptr_t context, uint32_t category) {
  if (volume != 0 && group == 0) {
    ShowVolumeRoot();
  } else if (volume != 0) {
    const ScanItemComKey key{volume, group, context};
    ThreadPool::PostTaskFront(ThreadSlot::Data, [key] {
      UIItemList levels = DataThreadManager::GetInstance().SelectParentsFoldersWhereFolderEqual(key);
      ThreadPool::PostTask(ThreadSlot::UI, [levels = std::move(levels)]() mutable {
        if (DroppedAfterGoingHome(u"MainWndTopBar::ContextInfoRefreshNotify"))
          return;
        if (ScanPage* page = CurrentScanPage(); page != nullptr && page->top_bar != nullptr)
          page->top_bar->SetPathLevels(std::move(levels));
      });
    });
  }
  if (category != 0)
    ShowTypeLevels(category);
}

// A backslash follows every name but the first and the last ("AB\C"): the
// first is the volume's name, which reads as a root of its own.
void MainWndTopBar::SetPathLevels(UIItemList levels) {
  path_levels_ = std::move(levels);
  if (btn_path_back_ == nullptr || lb_paths_ == nullptr)
    return;
  if (path_levels_.size() < 2) {
    ShowVolumeRoot();
    return;
  }
  std::u16string text;
  for (size_t i = 0; i < path_levels_.size(); ++i) {
    const bool end = i == 0 || i + 1 == path_levels_.size();
    text += vq::text::wformat(end ? u"%s" : u"%s\\", path_levels_[i]->Name());
  }
  SetTextAndTip(lb_paths_, text);
  SetBack(btn_path_back_, true);
}

void MainWndTopBar::ShowTypeLevels(uint32_t category) {
  type_levels_.clear();
  type_levels_ = TypeLevelsOf(category);
  if (btn_type_back_ == nullptr || icon_type_ == nullptr || lb_types_ == nullptr)
    return;
  const std::u16string first = type_levels_.empty() ? u"" : type_levels_.front()->Name();
  const auto icon = CategoryIcon20Map().find(first);
  icon_type_->ApplyTheme(icon != CategoryIcon20Map().end() ? icon->second.c_str() : u"");
  SetBack(btn_type_back_, type_levels_.size() > 1);
  std::u16string text;
  if (!type_levels_.empty())
    text = first.empty() ? zuruva::GetLangText(u"STRID_UNDEFINE_FORMATS")
                         : FileCategoryTable::GetInstance().GetDisplayText(first);
  for (size_t i = 1; i < type_levels_.size(); ++i)
    text += vq::text::wformat(u" > %s", type_levels_[i]->Name());
  lb_types_->SetText(text.c_str());
}

void MainWndTopBar::OnPathGoBack() {
  if (path_levels_.size() < 2)
    return;
  path_levels_.pop_back();
  ScanItemComKey key = path_levels_.back()->key;
  if (path_levels_.size() > 1)
    key.group = GlobalStateManager::GetInstance().GetContextInfo().folder.group;
  GlobalStateManager::GetInstance().SetContextFolder(key.volume, key.group, key.context);
}

void MainWndTopBar::OnTypeGoBack() {
  if (type_levels_.size() > 1)
    GlobalStateManager::GetInstance().SetContextType(static_cast<uint32_t>(type_levels_.front()->key.context));
}

void MainWndTopBar::OnFilterButtonClick() {
  if (sub_topbar_ == nullptr)
    return;
  const bool open = !sub_topbar_->IsVisible();
  sub_topbar_->SetVisible(open);
  // The container is sized for the first row: it grows by the filter row.
  if (container_ != nullptr && container_->GetHeight() > 0) {
    const int row = sub_topbar_->GetHeight();
    container_->SetHeight(container_->GetHeight() + (open ? row : -row));
  }
  if (btn_filter_ != nullptr)
    btn_filter_->ApplyTheme(open ? u"theme_filter_btn_selected_32" : u"theme_filter_btn_32");
}
