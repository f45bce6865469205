// Filling one item control of a result list (a row) or of a tile box (a
// tile) for one result row: name or search highlight, icon or picture
// thumbnail, size, type, time, check box, and the eye or play button a tile
// shows under the pointer. The lists reuse item controls for other rows as
// they scroll, so every renderer overwrites whatever an earlier row left.
//
// Row layouts: "xml/Views/ScanResultFileListItem.xml" and
// "xml/Views/ScanResultFileIconItem.xml". Each item control and its check
// box carry the row index as their data id. A renderer does nothing when
// the control is no box or lacks a control it needs.
//
// UI thread only. Process-wide state: the last hovered tile's position and
// the latch of the "fileSelect" usage event (once per visit of the results;
// ResetFileSelectEvent on going home).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mainapp/foundation/file_type_catalogue.h"
#include "mainapp/scancore/ui_item_info.h"
#include "zuruva.h"

// "jpg" for an extension row ".JPG" ("none" without a dot); else the name,
// "--" when empty.
std::u16string ItemDisplayName(const UIItemInfo& item);
// A file's extension without the dot in lower case ("none" without one);
// "Folder" for the other kinds.
std::u16string ItemTypeText(const UIItemInfo& item);
// The key of `icons` (a catalogue icon map) that shows the item: "目录" for
// folders and extension rows; a file's upper-case extension, else its
// category word, else "其它".
std::u16string ItemIconKey(const UIItemInfo& item, const CatalogueMap& icons);
// The preview cache's PNG of a file context.
std::u16string ThumbnailPath(uintptr_t context);

// The name cut at the occurrences of the key, ignoring case; `hit` pieces
// are the occurrences, in the name's own case.
struct HighlightPiece {
  std::u16string text;
  bool hit = false;
};
std::vector<HighlightPiece> HighlightPieces(std::u16string_view name, std::u16string_view key);

void RenderListItem(zuruva::IControl* control, const UIItemInfo& item, const std::u16string& highlight, int index);
void RenderTileItem(zuruva::IControl* control, const UIItemInfo& item, const std::u16string& highlight, int index);
// States 0 unchecked, 1 checked, 2 partly checked; others leave the box.
void SetRowCheckState(zuruva::IControl* control, int state, int index);
void SetTileCheckState(zuruva::IControl* control, int state, int index);
// The tile's eye or play button: code 12 (pointer entered; `tiles` and
// `item` given) shows it for a file and hides the one of the tile hovered
// before; code 13 (pointer left, now at `pointer` in client coordinates)
// hides it unless the pointer is still over the tile (on the button).
void UpdatePreviewOverlay(zuruva::IControl* control, int code, zuruva::IBox* tiles, const UIItemInfo* item,
                          vq::win::Point pointer = {});
// The next checked row sends the "fileSelect" event again.
void ResetFileSelectEvent();
