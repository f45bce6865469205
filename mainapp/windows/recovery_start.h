// Recovery start: from the checked files of the result view shown, through
// the destination picker, to the progress window; and from a file list
// another process of the user handed the main window (the previewer's),
// straight to the progress window.
//
// The result views' selection stores fill one seam, the checked-items
// source: given the view shown (GlobalStateManager's show type: 0 by type,
// 1 by path, 2 search), it answers that view's checked rows and their total
// size, or nothing when the view does not exist. Until a view registers, no
// file is checked.
//
// What a file list names is checked where the result model lives: only
// entries whose volume is one the scans opened and whose item is a file of
// that volume in the model are recovered, so no number from outside ever
// reaches the engine as a pointer. A run that ends with a file failed, or
// none recovered, is followed by a box that says so (RecoveryOutcomeText).
// UI thread only.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "mainapp/scancore/ui_item_info.h"
#include "mainapp/windows/recovery_run.h"
#include "platform/window/win_types.h"

struct CheckedSelection {
  UIItemList items;
  uint64_t size = 0;
};
// Null, or nothing answered: no view of that show type.
using CheckedItemsSource = std::function<std::optional<CheckedSelection>(int show_type)>;
void SetCheckedItemsSource(CheckedItemsSource source);

// The recover button: command CMD_RECOVER of the main window `owner`.
void StartRecovery(vq::win::Hwnd owner);
// WM_RECOVER_FILE_LIST: 1 when `list` is no object, else 0.
int RecoverFileList(vq::win::Hwnd owner, const Json::Value& list);

// The run's destination for the folder the user chose (ending with '/'):
// the language's recovery folder name and the local time now.
std::u16string BuildRecoveryDestination(const std::u16string& chosen);

// What the main window says when a run ends with a file failed, or with no
// file recovered: the counts and where the files went; empty when every
// file tried was recovered. The box shows it before the user moves on.
std::u16string RecoveryOutcomeText(const RecoveryOutcome& outcome, const std::u16string& destination);
