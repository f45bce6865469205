#include "mainapp/results/result_list_owner.h"

#include <string>
#include <utility>

#include "common/log_writer.h"
#include "common/text_utils.h"
#include "mainapp/results/item_renderers.h"
#include "mainapp/scancore/filter_manager.h"
#include "mainapp/scancore/global_state_manager.h"
#include "platform/text/utf.h"
#include "zuruva/core/events.h"

using zuruva::_Msg;

ResultListOwner::ResultListOwner(zuruva::tinywin* binder, const ResultTraceTexts& texts, int tile_open_event)
    : binder_(binder), texts_(texts), tile_open_event_(tile_open_event) {}

ResultListOwner::~ResultListOwner() = default;

void ResultListOwner::Trace(const char16_t* text, int value) const {
  WriteLog(kLogTrace, u"ResultListOwner", __LINE__, text, value);
}

void ResultListOwner::CreateDisplays(zuruva::IBox* list_page, zuruva::IBox* icon_page) {
  if (list_page != nullptr) {
    list_display_ = std::make_unique<MainWndVirtualListResult>();
    if (list_display_->Init(binder_, list_page))
      list_ = list_display_->GetListBox();
    else
      list_display_.reset();
  }
  if (icon_page != nullptr) {
    icon_display_ = std::make_unique<MainWndVirtualIconResult>();
    if (icon_display_->Init(binder_, icon_page))
      tiles_ = icon_display_->GetTileBox();
    else
      icon_display_.reset();
  }
}

void ResultListOwner::BindOwnerEvents() {
  if (list_display_) {
    binder_->BindControl(list_display_->GetRoot(), NOTIFY_LIST_CHECK_ALL, [this](_Msg* m) {
      Trace(texts_.list_check_all, m->wparam != 0 ? 1 : 0);
      SetAllChecked(m->wparam != 0);
    });
    binder_->BindControl(list_display_->GetRoot(), NOTIFY_OPEN_ITEM, [this](_Msg* m) {
      Trace(texts_.open_item, static_cast<int>(m->wparam));
      OpenItem(static_cast<int>(m->wparam));
    });
  }
  if (icon_display_) {
    binder_->BindControl(icon_display_->GetRoot(), NOTIFY_ICON_CHECK_ALL, [this](_Msg* m) {
      Trace(texts_.icon_check_all, m->wparam != 0 ? 1 : 0);
      SetAllChecked(m->wparam != 0);
    });
  }
  if (list_ == nullptr || tiles_ == nullptr)
    return;
  for (zuruva::IControl* control : {static_cast<zuruva::IControl*>(list_), static_cast<zuruva::IControl*>(tiles_)}) {
    const bool tile = control == tiles_;
    binder_->BindControl(control, zuruva::NOTIFY_VIRTUAL_GET_COUNT,
                         [this](_Msg* m) { *reinterpret_cast<int64_t*>(m->lparam) = int64_t(displayed_.size()); });
    binder_->BindControl(control, zuruva::NOTIFY_VIRTUAL_CREATE_ITEM, [this, tile](_Msg* m) {
      zuruva::IBox* item =
          zuruva::LoadXml(tile ? u"xml/Views/ScanResultFileIconItem.xml" : u"xml/Views/ScanResultFileListItem.xml");
      *reinterpret_cast<zuruva::IControl**>(m->lparam) = item;
      BindItemEvents(item, tile ? u"ck_icon_item" : u"ck_list_item");
    });
    binder_->BindControl(control, zuruva::NOTIFY_VIRTUAL_BIND_ITEM, [this, tile](_Msg* m) {
      BindRow(reinterpret_cast<zuruva::IControl*>(m->wparam), static_cast<int>(m->lparam), tile);
    });
    binder_->BindControl(control, zuruva::EVENT_SELECT, [this, tile, control](_Msg* m) {
      auto* box = dynamic_cast<zuruva::IBox*>(control);
      zuruva::IControl* item = box->GetItemAt(static_cast<int>(m->wparam));
      const int row = ControlRowIndex(item);
      if (item == nullptr || !IsRow(row))
        return;
      if (tile) {
        tile_selection_ = row;
        Trace(texts_.icon_focus, row);
        return;
      }
      Trace(texts_.list_focus, row);
      ShowItemDetail(*displayed_[static_cast<size_t>(row)], row);
    });
  }
}

void ResultListOwner::BindItemEvents(zuruva::IControl* item, const char16_t* check_name) {
  auto* box = dynamic_cast<zuruva::IBox*>(item);
  if (box == nullptr)
    return;
  if (zuruva::ICheckBox* check = box->FindCheckBox(check_name)) {
    binder_->BindControl(check, zuruva::EVENT_SELECT, [this, check](_Msg*) {
      const int row = ControlRowIndex(check);
      if (!IsRow(row))
        return;
      check_map_[row] = 1;
      Trace(texts_.row_select, row);
      SetItemChecked(row, true);
      NotifySelectInfo();
    });
    binder_->BindControl(check, zuruva::EVENT_UNSELECT, [this, check](_Msg*) {
      const int row = ControlRowIndex(check);
      if (!IsRow(row))
        return;
      check_map_.erase(row);
      Trace(texts_.row_unselect, row);
      SetItemChecked(row, false);
      NotifySelectInfo();
    });
  }
  binder_->BindControl(item, zuruva::EVENT_DOUBLECLICK, [this, item](_Msg*) {
    const int row = ControlRowIndex(item);
    Trace(texts_.row_open, row);
    OpenItem(row);
  });
}

void ResultListOwner::BindRow(zuruva::IControl* control, int row, bool tile) {
  auto* box = dynamic_cast<zuruva::IBox*>(control);
  if (box == nullptr || !IsRow(row))
    return;
  const UIItemInfo& item = *displayed_[static_cast<size_t>(row)];
  const int state = check_map_.State(row);
  if (tile) {
    RenderTileItem(control, item, highlight_, row);
    SetTileCheckState(control, state, row);
  } else {
    RenderListItem(control, item, highlight_, row);
    SetRowCheckState(control, state, row);
  }
  // Item controls are reused for other rows: the highlight follows the row.
  zuruva::IListBox* owner = tile ? static_cast<zuruva::IListBox*>(tiles_) : static_cast<zuruva::IListBox*>(list_);
  const int selected = tile ? tile_selection_ : list_selection_;
  const int position = owner->GetItemIndex(control);
  if (row == selected)
    owner->SelectItem(position, false, false, false);
  else if (owner->GetCurSel() == position && position >= 0)
    owner->SelectItem(-1, false, false, false);
  if (!tile)
    return;
  if (zuruva::IControl* preview = box->FindControl(u"icon_preview")) {
    binder_->BindControl(preview, tile_open_event_, [this, preview](_Msg*) {
      const int open = ControlRowIndex(preview);
      Trace(texts_.row_open, open);
      OpenItem(open);
    });
  }
  binder_->BindControl(control, zuruva::EVENT_MOUSEENTER, [this, control](_Msg*) {
    const int shown = ControlRowIndex(control);
    if (IsRow(shown))
      UpdatePreviewOverlay(control, zuruva::EVENT_MOUSEENTER, tiles_, displayed_[static_cast<size_t>(shown)].get());
  });
  binder_->BindControl(control, zuruva::EVENT_MOUSELEAVE, [control](_Msg* m) {
    UpdatePreviewOverlay(control, zuruva::EVENT_MOUSELEAVE, nullptr, nullptr, vq::win::Point{m->x, m->y});
  });
}

void ResultListOwner::RefreshBoth(int index) {
  if (list_ == nullptr || tiles_ == nullptr)
    return;
  list_->Refresh(index);
  tiles_->Refresh(index);
}

void ResultListOwner::SetCheckAllStates(bool selected) {
  if (list_display_ && icon_display_) {
    list_display_->SetCheckAllState(selected, plain_look_ != 0);
    icon_display_->SetCheckAllState(selected, plain_look_ != 0);
  }
}

bool ResultListOwner::IsAllChecked() {
  bool all = false;
  bool partial = false;
  for (const auto& [row, state] : check_map_) {
    if (state != 1)
      partial = true;
  }
  if (partial || (!check_map_.empty() && check_map_.size() != displayed_.size()))
    plain_look_ = 0;
  else if (!check_map_.empty())
    all = true;
  if (!all && check_map_.empty())
    plain_look_ = 1;
  SetCheckAllStates(all);
  return all;
}

void ResultListOwner::ResetOwner() {
  plain_look_ = 0;
  list_selection_ = 0;
  tile_selection_ = 0;
  check_map_.clear();
  displayed_.clear();
  if (list_display_ && icon_display_) {
    list_display_->Reset();
    icon_display_->Reset();
  }
}

UIItemList ResultListOwner::ShowFiltered(UIItemList rows) {
  displayed_.clear();
  const FilterManager& filters = FilterManager::GetInstance();
  if (!filters.IsAnyFilterOn()) {
    displayed_ = std::move(rows);
    return {};
  }
  for (const auto& row : rows) {
    if (row->kind != kItemKindFile || filters.IsMatch(row->key.context))
      displayed_.push_back(row);
  }
  return rows;
}

int ResultListOwner::RowOfKey(const ScanItemComKey& key) {
  if (key_map_.empty() && !displayed_.empty()) {
    key_map_.reserve(displayed_.size());
    for (size_t i = 0; i < displayed_.size(); ++i)
      key_map_[displayed_[i]->key] = static_cast<int>(i);
  }
  const auto it = key_map_.find(key);
  return it == key_map_.end() ? -1 : it->second;
}

void ResultListOwner::CheckEveryRow() { check_map_.MarkAll(displayed_.size(), 1); }

void ResultListOwner::ApplyRowNotice(const ScanItemComKey& key, int state) {
  const int row = RowOfKey(key);
  if (row < 0)
    return;
  if (state == 1 || state == 2)
    check_map_[row] = state;
  else
    check_map_.erase(row);
  RefreshBoth(-1);
  IsAllChecked();
}

void ResultListOwner::ApplyAllNotice(int state) {
  if (state != 0 && state != 1)
    return;
  check_map_.clear();
  if (state == 1)
    CheckEveryRow();
  RefreshBoth(-1);
  IsAllChecked();
}

void ResultListOwner::RefreshThumbnails(int display_mode) {
  if (display_mode != 0) {
    if (tiles_ != nullptr)
      tiles_->Refresh(-1);
  } else if (list_display_) {
    list_display_->RefreshDetailThumbnail();
  }
}

void ResultListOwner::SyncSort(int display_mode, int requery) {
  if (display_mode != 0)
    return;
  if (requery != 0)
    GlobalStateManager::GetInstance().NotifyViewRefresh();
  if (list_display_)
    list_display_->SyncSortButtons();
}

void ResultListOwner::SendSelectInfo(zuruva::IBox* root, int code, size_t count, uint64_t size, const char16_t* trace) {
  if (root == nullptr)
    return;
  std::u16string count_text, size_text;
  if (count > 0) {
    count_text = vq::text::from_utf8(std::to_string(count));
    size_text = FormatFileSize(size);
  }
  WriteLog(kLogTrace, u"ResultListOwner", __LINE__, trace, count_text, size_text);
  root->SendNotify(code, reinterpret_cast<vq::win::WParam>(size_text.c_str()),
                   reinterpret_cast<vq::win::LParam>(count_text.c_str()));
}
