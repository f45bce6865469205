#include "mainapp/results/item_renderers.h"

#include <filesystem>

#include "common/app_paths.h"
#include "common/text_utils.h"
#include "mainapp/foundation/image_fit.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/data_thread_manager.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/telemetry_helper.h"
#include "mainapp/scancore/thumb_manager.h"
#include "platform/text/case_fold.h"
#include "platform/text/utf.h"
#include "zuruva/core/events.h"

namespace {

int g_last_hovered_tile = -1;
bool g_file_select_sent = false;

std::u16string Lower(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out)
    c = vq::text::fold_case(c);
  return out;
}

std::u16string Text(const char16_t* id) { return zuruva::GetLangString(id); }

std::u16string IndexText(int index) { return vq::text::from_utf8(std::to_string(index)); }

bool IsFile(const UIItemInfo& item) { return item.kind == kItemKindFile; }

bool FileExists(const std::u16string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(vq::text::to_utf8(path), error);
}

// The theme of a catalogue map; an unknown key shows no image.
std::u16string IconTheme(const CatalogueMap& icons, const std::u16string& key) {
  const auto it = icons.find(key);
  return it == icons.end() ? std::u16string() : it->second;
}

// The name as a label, or as coloured pieces when a key is searched.
void RenderName(zuruva::IBox* box, const UIItemInfo& item, const std::u16string& highlight) {
  zuruva::ILabel* label = box->FindLabel(u"lb_name");
  zuruva::IRichEdit* rich = box->FindRichEdit(u"re_name");
  if (highlight.empty()) {
    label->SetText(ItemDisplayName(item).c_str());
    label->SetVisible(true);
    rich->SetVisible(false);
    return;
  }
  rich->SetText(u"");
  for (const HighlightPiece& piece : HighlightPieces(item.Name(), highlight))
    rich->AppendColorText(piece.text.c_str(), piece.hit ? u"color_ff0000" : u"color_333333");
  // Appending leaves the caret, and so the view, at the end: a name wider
  // than its tile shows its start, as the label does.
  rich->SetSel(0, 0);
  rich->SetVisible(true);
  label->SetVisible(false);
}

void SetTooltip(zuruva::IControl* control, const UIItemInfo& item) {
  const std::u16string tip = Text(u"STRID_NAME") + u":" + ItemDisplayName(item);
  control->SetToolTipText(tip.c_str());
}

// A picture or video file's thumbnail shown in `icon` when the preview cache
// has it; else asked for, and false.
bool ShowThumbnail(const UIItemInfo& item, zuruva::IControl* icon, float width, float height) {
  const std::u16string path = ThumbnailPath(item.key.context);
  if (FileExists(path)) {
    FitImageToBox(path, width, height, icon);
    return true;
  }
  const char16_t letter = GlobalStateManager::GetInstance().GetOpenCtxVolume(item.key.volume);
  ThumbManager::GetInstance().PushRequest({letter, item.key.context});
  return false;
}

bool HasThumbnail(const std::u16string& key) { return key == kCategoryPicture || key == kCategoryVideo; }

void ApplyCheck(zuruva::ICheckBox* box, int state, const char16_t* plain, const char16_t* part) {
  if (box == nullptr || state < 0 || state > 2)
    return;
  box->ApplyTheme(state == 2 ? part : plain);
  box->SetSelected(state == 1, false);
}

}  // namespace

std::u16string ItemDisplayName(const UIItemInfo& item) {
  if (item.kind == kItemKindExtension) {
    const std::u16string extension = Lower(FileExtensionKey(item.Name()));
    return extension.empty() ? Text(u"STRID_UNDEFINE_FORMATS") : extension.substr(1);
  }
  std::u16string name = item.Name();
  return name.empty() ? u"--" : name;
}

std::u16string ItemTypeText(const UIItemInfo& item) {
  if (!IsFile(item))
    return Text(u"STRID_FOLDER");
  const std::u16string extension = Lower(FileExtensionKey(item.Name()));
  return extension.empty() ? Text(u"STRID_UNDEFINE_FORMATS") : extension.substr(1);
}

std::u16string ItemIconKey(const UIItemInfo& item, const CatalogueMap& icons) {
  if (!IsFile(item))
    return kCategoryFolder;
  std::u16string key = FileExtensionKey(item.Name());
  if (icons.count(key) == 0) {
    const CatalogueMap& categories = ExtensionCategoryMap();
    if (const auto it = categories.find(key); it != categories.end())
      key = it->second;
  }
  return icons.count(key) != 0 ? key : std::u16string(kCategoryOther);
}

std::u16string ThumbnailPath(uintptr_t context) {
  return PathJoin(GetPreviewCacheFolder(), vq::text::from_utf8(std::to_string(uint64_t{context}) + ".png"));
}

std::vector<HighlightPiece> HighlightPieces(std::u16string_view name, std::u16string_view key) {
  std::vector<HighlightPiece> pieces;
  if (key.empty())
    return pieces;
  const std::u16string lower_name = Lower(name), lower_key = Lower(key);
  size_t from = 0;
  for (size_t at = lower_name.find(lower_key); at != std::u16string::npos; at = lower_name.find(lower_key, from)) {
    if (at > from)
      pieces.push_back({std::u16string(name.substr(from, at - from)), false});
    pieces.push_back({std::u16string(name.substr(at, key.size())), true});
    from = at + key.size();
  }
  if (from < name.size())
    pieces.push_back({std::u16string(name.substr(from)), false});
  return pieces;
}

void RenderListItem(zuruva::IControl* control, const UIItemInfo& item, const std::u16string& highlight, int index) {
  auto* box = dynamic_cast<zuruva::IBox*>(control);
  if (box == nullptr)
    return;
  zuruva::ILabel* size = box->FindLabel(u"lb_size");
  zuruva::ILabel* type = box->FindLabel(u"lb_file_type");
  zuruva::ILabel* time = box->FindLabel(u"lb_modify_time");
  zuruva::IControl* icon = box->FindControl(u"icon_type");
  if (!size || !type || !time || !icon || !box->FindLabel(u"lb_name") || !box->FindRichEdit(u"re_name"))
    return;
  SetTooltip(control, item);
  RenderName(box, item, highlight);
  const bool sized = item.kind == kItemKindFile || item.kind == kItemKindExtension || item.kind == kItemKindFolder;
  size->SetText(sized ? FormatFileSize(item.size).c_str() : u"--");
  icon->ApplyTheme(IconTheme(FileListIcon20Map(), ItemIconKey(item, FileListIcon20Map())).c_str());
  type->SetText(ItemTypeText(item).c_str());
  const RowTimeText time_text = item.TimeText();
  time->SetText(time_text.empty() ? u"--" : time_text.c_str());
  control->SetDataId(IndexText(index).c_str());
}

void RenderTileItem(zuruva::IControl* control, const UIItemInfo& item, const std::u16string& highlight, int index) {
  auto* box = dynamic_cast<zuruva::IBox*>(control);
  if (box == nullptr)
    return;
  if (zuruva::IControl* preview = box->FindControl(u"icon_preview"))
    preview->SetDataId(IndexText(index).c_str());
  zuruva::IControl* icon = box->FindControl(u"icon_type");
  if (!icon || !box->FindLabel(u"lb_name") || !box->FindRichEdit(u"re_name"))
    return;
  SetTooltip(control, item);
  RenderName(box, item, highlight);
  const std::u16string key = ItemIconKey(item, FileIcon48Map());
  if (!(IsFile(item) && HasThumbnail(key) && ShowThumbnail(item, icon, 162, 92))) {
    icon->SetWidth(48);
    icon->SetHeight(48);
    const vq::win::Rect margin{56, 22, 0, 0};
    icon->SetMargin(&margin);
    icon->SetBkImage(u"");
    icon->ApplyTheme(IconTheme(FileIcon48Map(), key).c_str());
  }
  control->SetDataId(IndexText(index).c_str());
}

void SetRowCheckState(zuruva::IControl* control, int state, int index) {
  auto* box = dynamic_cast<zuruva::IBox*>(control);
  if (box == nullptr)
    return;
  if (state != 0 && !g_file_select_sent) {
    g_file_select_sent = true;
    const std::u16string prefix = VaultiqMainApp::GetInstance().GetUsageEventPrefix();
    (void)TelemetryHelper::GetInstance().EvPrintSpecialLog(prefix + u"_fileSelect_click", u"");
  }
  zuruva::ICheckBox* check = box->FindCheckBox(u"ck_list_item");
  ApplyCheck(check, state, u"theme_ck_16", u"theme_ck_part_16");
  if (check != nullptr)
    check->SetDataId(IndexText(index).c_str());
  control->SetDataId(IndexText(index).c_str());
}

void SetTileCheckState(zuruva::IControl* control, int state, int index) {
  auto* box = dynamic_cast<zuruva::IBox*>(control);
  if (box == nullptr)
    return;
  zuruva::ICheckBox* check = box->FindCheckBox(u"ck_icon_item");
  ApplyCheck(check, state, u"theme_ck_16", u"theme_ck_part_16");
  if (check != nullptr)
    check->SetDataId(IndexText(index).c_str());
}

void UpdatePreviewOverlay(zuruva::IControl* control, int code, zuruva::IBox* tiles, const UIItemInfo* item,
                          vq::win::Point pointer) {
  auto* box = dynamic_cast<zuruva::IBox*>(control);
  zuruva::IControl* button = box != nullptr ? box->FindControl(u"icon_preview") : nullptr;
  if (button == nullptr || !control->IsVisible())
    return;
  if (code == zuruva::EVENT_MOUSEENTER) {
    if (item == nullptr)
      return;
    if (!IsFile(*item)) {
      button->SetVisible(false);
      return;
    }
    if (tiles != nullptr) {
      const int previous = g_last_hovered_tile;
      g_last_hovered_tile = tiles->GetItemIndex(control);
      if (previous >= 0 && previous < tiles->GetCount() && previous != g_last_hovered_tile) {
        auto* old = dynamic_cast<zuruva::IBox*>(tiles->GetItemAt(previous));
        zuruva::IControl* old_button = old != nullptr ? old->FindControl(u"icon_preview") : nullptr;
        if (old_button != nullptr && old_button->IsVisible())
          old_button->SetVisible(false);
      }
    }
    const std::u16string category = GetFileCategory(FileExtensionKey(item->Name()));
    const bool plays = category == kCategoryVideo || category == kCategoryAudio;
    button->ApplyTheme(plays ? u"theme_look_play_btn_32" : u"theme_look_eye_btn_32");
    button->SetVisible(true);
  } else if (code == zuruva::EVENT_MOUSELEAVE && button->IsVisible()) {
    vq::win::Rect tile;
    control->GetPos(&tile, true);
    const bool inside =
        pointer.x >= tile.left && pointer.x < tile.right && pointer.y >= tile.top && pointer.y < tile.bottom;
    if (!inside)
      button->SetVisible(false);
  }
}

void ResetFileSelectEvent() { g_file_select_sent = false; }
