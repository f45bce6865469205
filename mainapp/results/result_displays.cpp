#include "mainapp/results/result_displays.h"

#include <filesystem>
#include <vector>

#include "common/text_utils.h"
#include "engine/kr_api.h"
#include "mainapp/foundation/image_fit.h"
#include "mainapp/results/item_renderers.h"
#include "mainapp/scancore/data_thread_manager.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/kr_logic_manager.h"
#include "mainapp/scancore/thumb_manager.h"
#include "platform/text/case_fold.h"
#include "platform/text/utf.h"
#include "zuruva/core/events.h"

namespace {

constexpr int kPathBufferUnits = 260;

std::u16string Text(const char16_t* id) { return zuruva::GetLangString(id); }

void SetTextAndTip(zuruva::ILabel* label, const std::u16string& text) {
  label->SetText(text.c_str());
  label->SetToolTipText(text.c_str());
}

// The sort state after a click on the time (or size) button.
int NextSortState(int state, bool by_time) {
  if (by_time)
    return state == kSortNewestFirst ? kSortOldestFirst : state == kSortOldestFirst ? kSortNone : kSortNewestFirst;
  return state == kSortLargestFirst ? kSortSmallestFirst : state == kSortSmallestFirst ? kSortNone : kSortLargestFirst;
}

}  // namespace

int ControlRowIndex(zuruva::IControl* control) {
  const char16_t* id = control != nullptr ? control->GetDataId() : nullptr;
  if (id == nullptr || *id == 0)
    return -1;
  int64_t value = 0;
  for (const char16_t* c = id; *c != 0; ++c) {
    if (*c < u'0' || *c > u'9' || value > INT32_MAX / 10)
      return -1;
    value = value * 10 + (*c - u'0');
  }
  return static_cast<int>(value);
}

int SortIconIndex(int sort_state) {
  if (sort_state == kSortNewestFirst || sort_state == kSortLargestFirst)
    return kSortLookDown;
  if (sort_state == kSortOldestFirst || sort_state == kSortSmallestFirst)
    return kSortLookUp;
  return kSortLookDefault;
}

std::u16string EngineItemPath(uintptr_t volume, uintptr_t context) {
  if (g_EngineApi.item_path == nullptr)
    return {};
  auto* handle = reinterpret_cast<volume_handle*>(volume);
  void* item = reinterpret_cast<void*>(context);
  std::vector<char16_t> buffer(kPathBufferUnits, 0);
  int needed = g_EngineApi.item_path(handle, item, buffer.data(), static_cast<int>(buffer.size()));
  // A deep path does not fit the first buffer: the engine says how much it
  // needs (terminator included) and writes nothing, so ask once more.
  if (needed > static_cast<int>(buffer.size())) {
    buffer.assign(static_cast<size_t>(needed), 0);
    needed = g_EngineApi.item_path(handle, item, buffer.data(), static_cast<int>(buffer.size()));
    if (needed > static_cast<int>(buffer.size()))
      return {};
  }
  buffer.back() = 0;
  return std::u16string(buffer.data());
}

bool MainWndVirtualListResult::Init(zuruva::tinywin* binder, zuruva::IBox* container) {
  if (binder == nullptr || container == nullptr)
    return false;
  root_ = zuruva::LoadXml(u"xml/MainWnd/MainWndVirtualListListContainer.xml");
  if (root_ == nullptr)
    return false;
  binder_ = binder;
  container_ = container;
  container_->Add(root_);
  FindControls();
  BindEvents();
  return true;
}

void MainWndVirtualListResult::FindControls() {
  panel_ = root_->FindBox(u"list_operation_container");
  list_ = dynamic_cast<zuruva::IVirtualListBox*>(root_->FindControl(u"file_list_container"));
  check_all_ = root_->FindCheckBox(u"ck_all_list_file");
  retract_ = root_->FindControl(u"btn_retract_list_container");
  expand_ = root_->FindControl(u"btn_expand_list_container");
  open_ = root_->FindButton(u"btn_open_list_container");
  split_ = root_->FindControl(u"list_split_container");
  icon_ = root_->FindControl(u"list_item_icon");
  name_ = root_->FindLabel(u"lb_name_list_container");
  size_ = root_->FindLabel(u"lb_size_list_container");
  type_ = root_->FindLabel(u"lb_type_list_container");
  path_ = root_->FindLabel(u"lb_path_list_container");
  sort_time_ = root_->FindControl(u"sort_modifytime_btn");
  sort_size_ = root_->FindControl(u"order_size_btn");
}

void MainWndVirtualListResult::ShowPanel(bool shown) {
  if (!retract_ || !expand_ || !panel_ || !split_)
    return;
  retract_->SetVisible(shown);
  expand_->SetVisible(!shown);
  panel_->SetVisible(shown);
  split_->SetVisible(shown);
}

void MainWndVirtualListResult::BindEvents() {
  using zuruva::_Msg;
  if (retract_)
    binder_->BindControl(retract_, zuruva::EVENT_CLICK, [this](_Msg*) { ShowPanel(false); });
  if (expand_)
    binder_->BindControl(expand_, zuruva::EVENT_CLICK, [this](_Msg*) { ShowPanel(true); });
  if (open_) {
    binder_->BindControl(open_, zuruva::EVENT_CLICK, [this](_Msg*) {
      const int row = ControlRowIndex(open_);
      root_->SendNotify(NOTIFY_OPEN_ITEM, static_cast<vq::win::WParam>(row), 0);
    });
  }
  if (check_all_) {
    binder_->BindControl(check_all_, zuruva::EVENT_SELECT,
                         [this](_Msg*) { root_->SendNotify(NOTIFY_LIST_CHECK_ALL, 1, 0); });
    binder_->BindControl(check_all_, zuruva::EVENT_UNSELECT,
                         [this](_Msg*) { root_->SendNotify(NOTIFY_LIST_CHECK_ALL, 0, 0); });
  }
  sort_looks_ = {{kSortLookDefault, u"theme_sort_btn_def"},
                 {kSortLookDown, u"theme_sort_btn_down"},
                 {kSortLookUp, u"theme_sort_btn_up"}};
  const int state = GlobalStateManager::GetInstance().GetSortState();
  const bool by_time = state == kSortNewestFirst || state == kSortOldestFirst;
  const bool by_size = state == kSortLargestFirst || state == kSortSmallestFirst;
  SetSortButtonIcon(sort_size_, by_size ? SortIconIndex(state) : kSortLookDefault);
  SetSortButtonIcon(sort_time_, by_time ? SortIconIndex(state) : kSortLookDefault);
  if (sort_time_)
    binder_->BindControl(sort_time_, zuruva::EVENT_CLICK, [this](_Msg*) { ClickSort(true); });
  if (sort_size_)
    binder_->BindControl(sort_size_, zuruva::EVENT_CLICK, [this](_Msg*) { ClickSort(false); });
}

void MainWndVirtualListResult::ClickSort(bool by_time) {
  GlobalStateManager& states = GlobalStateManager::GetInstance();
  const int next = NextSortState(states.GetSortState(), by_time);
  SetSortButtonIcon(by_time ? sort_size_ : sort_time_, kSortLookDefault);
  SetSortButtonIcon(by_time ? sort_time_ : sort_size_, SortIconIndex(next));
  states.SetSortState(next);
  states.NotifySortStateChanged(1);
}

void MainWndVirtualListResult::SetSortButtonIcon(zuruva::IControl* button, int look) {
  const auto it = sort_looks_.find(look);
  if (button == nullptr || it == sort_looks_.end())
    return;
  button->ApplyTheme(it->second.c_str());
  button->Redraw();
}

void MainWndVirtualListResult::SyncSortButtons() {
  if (!sort_time_ || !sort_size_)
    return;
  const int state = GlobalStateManager::GetInstance().GetSortState();
  const bool by_time = state == kSortNewestFirst || state == kSortOldestFirst;
  const bool by_size = state == kSortLargestFirst || state == kSortSmallestFirst;
  SetSortButtonIcon(sort_time_, by_time ? SortIconIndex(state) : kSortLookDefault);
  SetSortButtonIcon(sort_size_, by_size ? SortIconIndex(state) : kSortLookDefault);
}

void MainWndVirtualListResult::Reset() {
  if (list_)
    list_->RemoveAll();
  if (check_all_) {
    check_all_->ApplyTheme(u"theme_ck_16");
    check_all_->SetSelected(false, false);
  }
}

void MainWndVirtualListResult::SetCheckAllState(bool selected, bool plain_look) {
  if (!check_all_)
    return;
  check_all_->ApplyTheme(plain_look ? u"theme_ck_16" : u"theme_ck_part_16");
  check_all_->SetSelected(selected, false);
}

void MainWndVirtualListResult::ShowItemDetail(const UIItemInfo& item, int index) {
  detail_thumbnail_.clear();
  if (!icon_ || !open_ || !name_ || !size_ || !type_ || !path_)
    return;
  open_->SetDataId(vq::text::from_utf8(std::to_string(index)).c_str());
  std::u16string name = item.Name();
  if (item.kind == kItemKindExtension && !name.empty()) {
    name = name.substr(1);
    for (char16_t& c : name)
      c = vq::text::lower_case(c);
  }
  SetTextAndTip(name_, Text(u"STRID_NAME") + u"\uFF1A" + name);
  SetTextAndTip(type_, Text(u"STRID_TYPE") + u": " + ItemTypeText(item));
  const bool sized = item.kind == kItemKindFile || item.kind == kItemKindExtension || item.kind == kItemKindFolder;
  size_->SetVisible(sized);
  if (sized)
    SetTextAndTip(size_, Text(u"STRID_SIZE") + u": " + FormatFileSize(item.size));
  const bool pathed = item.kind == kItemKindFile && item.path_known;
  path_->SetVisible(pathed);
  if (pathed) {
    // A zero-width space after each separator lets the narrow panel wrap
    // the path between folders rather than inside a name.
    std::u16string path;
    for (const char16_t c : EngineItemPath(item.key.volume, item.key.context)) {
      path += c;
      if (c == u'\\')
        path += u'\u200B';
    }
    SetTextAndTip(path_, Text(u"STRID_PATH") + u": " + path);
  }
  open_->SetText(Text(item.kind == kItemKindFile ? u"STRID_VIEW" : u"STRID_OPEN").c_str());
  ShowDetailIcon(item);
}

void MainWndVirtualListResult::ShowDetailIcon(const UIItemInfo& item) {
  const std::u16string key = ItemIconKey(item, FileIcon56Map());
  if (item.kind == kItemKindFile && (key == kCategoryPicture || key == kCategoryVideo)) {
    detail_thumbnail_ = ThumbnailPath(item.key.context);
    std::error_code error;
    if (std::filesystem::is_regular_file(vq::text::to_utf8(detail_thumbnail_), error)) {
      FitImageToBox(detail_thumbnail_, 160, 160, icon_);
      return;
    }
    const char16_t letter = GlobalStateManager::GetInstance().GetOpenCtxVolume(item.key.volume);
    ThumbManager::GetInstance().PushRequest({letter, item.key.context});
  }
  icon_->SetWidth(48);
  icon_->SetHeight(48);
  const vq::win::Rect margin{56, 56, 0, 0};
  icon_->SetMargin(&margin);
  icon_->SetBkImage(u"");
  const auto it = FileIcon56Map().find(key);
  icon_->ApplyTheme(it == FileIcon56Map().end() ? u"" : it->second.c_str());
}

void MainWndVirtualListResult::RefreshDetailThumbnail() {
  std::error_code error;
  if (!detail_thumbnail_.empty() && std::filesystem::is_regular_file(vq::text::to_utf8(detail_thumbnail_), error))
    FitImageToBox(detail_thumbnail_, 160, 160, icon_);
}

bool MainWndVirtualIconResult::Init(zuruva::tinywin* binder, zuruva::IBox* container) {
  if (binder == nullptr || container == nullptr)
    return false;
  root_ = zuruva::LoadXml(u"xml/MainWnd/MainWndVirtualIconListContainer.xml");
  if (root_ == nullptr)
    return false;
  binder_ = binder;
  container_ = container;
  container_->Add(root_);
  check_all_ = root_->FindCheckBox(u"ck_all_icon_file");
  tiles_ = dynamic_cast<zuruva::IVirtualTileBox*>(root_->FindControl(u"file_icon_container"));
  if (check_all_) {
    binder_->BindControl(check_all_, zuruva::EVENT_SELECT,
                         [this](zuruva::_Msg*) { root_->SendNotify(NOTIFY_ICON_CHECK_ALL, 1, 0); });
    binder_->BindControl(check_all_, zuruva::EVENT_UNSELECT,
                         [this](zuruva::_Msg*) { root_->SendNotify(NOTIFY_ICON_CHECK_ALL, 0, 0); });
  }
  return true;
}

void MainWndVirtualIconResult::Reset() {
  if (tiles_)
    tiles_->RemoveAll();
  if (check_all_) {
    check_all_->ApplyTheme(u"theme_ck_text_16");
    check_all_->SetSelected(false, false);
  }
}

void MainWndVirtualIconResult::SetCheckAllState(bool selected, bool plain_look) {
  if (!check_all_)
    return;
  check_all_->ApplyTheme(plain_look ? u"theme_ck_text_16" : u"theme_ck_part_text_16");
  check_all_->SetSelected(selected, false);
}
