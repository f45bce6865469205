// The look of one node of the two folder pickers' trees, made from their
// node layouts (same control names in both): the expander arrow, the icon,
// the name and the free space, and the walk over a node's child nodes. UI
// thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zuruva.h"

enum class FolderExpander { none, collapsed, expanded };

// "theme_select_folder_null_btn_12", "..._retract_btn_12" or
// "..._expand_btn_12" on the node's "btn_folder_status".
void SetFolderExpander(zuruva::IBox* node, FolderExpander state);
// The arrow a node shows now: none when it never had subfolders.
FolderExpander GetFolderExpander(zuruva::IBox* node);

// Name (also the tooltip), icon theme and, when not 0, the free bytes with
// "Available" (no blank between them in Chinese).
void SetFolderNodeView(zuruva::IBox* node, const std::u16string& name, const char16_t* icon_theme, uint64_t free_bytes);
std::u16string FreeSpaceText(uint64_t free_bytes);

// A node cloned from the template; null when the template cannot be cloned.
zuruva::IBox* CloneFolderNode(zuruva::IBox* node_template);

// The node's child nodes, in order.
std::vector<zuruva::IBox*> ChildFolderNodes(zuruva::IBox* node);
// The node's parent node; null for a top-level node.
zuruva::IBox* ParentFolderNode(zuruva::IBox* node);

// A node's own open flag, without its arrow; false for null.
bool IsFolderNodeOpen(zuruva::IBox* node);
void SetFolderNodeOpen(zuruva::IBox* node, bool open);

// Flips a node open or closed and sets its arrow to match; the new state.
bool ToggleFolderNode(zuruva::IBox* node);
// Opens or closes a node, its arrow following when it has one.
void ExpandFolderNode(zuruva::IBox* node, bool expand);
