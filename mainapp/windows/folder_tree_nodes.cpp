#include "mainapp/windows/folder_tree_nodes.h"

#include "common/text_utils.h"
#include "mainapp/windows/message_tips.h"
#include "zuruva/controls/tree_view.h"

namespace {

constexpr const char16_t* kNullTheme = u"theme_select_folder_null_btn_12";
constexpr const char16_t* kRetractTheme = u"theme_select_folder_retract_btn_12";
constexpr const char16_t* kExpandTheme = u"theme_select_folder_expand_btn_12";
// Where a node keeps which arrow it shows (the button's own name stays).
constexpr const char16_t* kArrowNone = u"none";
constexpr const char16_t* kArrowCollapsed = u"collapsed";
constexpr const char16_t* kArrowExpanded = u"expanded";

void SetLabel(zuruva::IBox* node, const char16_t* name, const std::u16string& text) {
  if (auto* label = dynamic_cast<zuruva::ILabel*>(node->FindControl(name)))
    label->SetText(text.c_str());
}

}  // namespace

void SetFolderExpander(zuruva::IBox* node, FolderExpander state) {
  zuruva::IControl* button = node != nullptr ? node->FindControl(u"btn_folder_status") : nullptr;
  if (button == nullptr)
    return;
  switch (state) {
    case FolderExpander::none:
      button->ApplyTheme(kNullTheme);
      button->SetDataId(kArrowNone);
      break;
    case FolderExpander::collapsed:
      button->ApplyTheme(kRetractTheme);
      button->SetDataId(kArrowCollapsed);
      break;
    case FolderExpander::expanded:
      button->ApplyTheme(kExpandTheme);
      button->SetDataId(kArrowExpanded);
      break;
  }
}

FolderExpander GetFolderExpander(zuruva::IBox* node) {
  zuruva::IControl* button = node != nullptr ? node->FindControl(u"btn_folder_status") : nullptr;
  if (button == nullptr)
    return FolderExpander::none;
  const std::u16string state = button->GetDataId();
  if (state == kArrowExpanded)
    return FolderExpander::expanded;
  return state == kArrowCollapsed ? FolderExpander::collapsed : FolderExpander::none;
}

std::u16string FreeSpaceText(uint64_t free_bytes) {
  if (free_bytes == 0)
    return {};
  const std::u16string blank = InterfaceSeparatesWords() ? u" " : u"";
  return FormatFileSize(free_bytes) + blank + zuruva::GetLangText(u"STRID_USEABLE");
}

void SetFolderNodeView(zuruva::IBox* node, const std::u16string& name, const char16_t* icon_theme,
                       uint64_t free_bytes) {
  if (node == nullptr)
    return;
  SetLabel(node, u"folder_name", name);
  SetLabel(node, u"folder_info", FreeSpaceText(free_bytes));
  if (zuruva::IControl* icon = node->FindControl(u"folder_icon"))
    icon->ApplyTheme(icon_theme != nullptr ? icon_theme : u"");
  node->SetToolTipText(name.c_str());
}

zuruva::IBox* CloneFolderNode(zuruva::IBox* node_template) {
  return dynamic_cast<zuruva::IBox*>(zuruva::CloneControl(node_template));
}

std::vector<zuruva::IBox*> ChildFolderNodes(zuruva::IBox* node) {
  std::vector<zuruva::IBox*> children;
  if (auto* tree_node = dynamic_cast<zuruva::TreeNode*>(node)) {
    for (zuruva::TreeNode* child : tree_node->child_nodes())
      children.push_back(child);
  }
  return children;
}

zuruva::IBox* ParentFolderNode(zuruva::IBox* node) {
  auto* tree_node = dynamic_cast<zuruva::TreeNode*>(node);
  if (tree_node == nullptr || tree_node->GetDepth() <= 0)
    return nullptr;
  return dynamic_cast<zuruva::IBox*>(tree_node->GetParentNode());
}

bool IsFolderNodeOpen(zuruva::IBox* node) {
  auto* item = dynamic_cast<zuruva::IItem*>(node);
  return item != nullptr && item->IsExpanded();
}

void SetFolderNodeOpen(zuruva::IBox* node, bool open) {
  if (auto* item = dynamic_cast<zuruva::IItem*>(node))
    item->SetExpanded(open);
}

bool ToggleFolderNode(zuruva::IBox* node) {
  auto* item = dynamic_cast<zuruva::IItem*>(node);
  if (item == nullptr)
    return false;
  ExpandFolderNode(node, !item->IsExpanded());
  return item->IsExpanded();
}

void ExpandFolderNode(zuruva::IBox* node, bool expand) {
  auto* item = dynamic_cast<zuruva::IItem*>(node);
  if (item == nullptr)
    return;
  item->SetExpanded(expand);
  if (GetFolderExpander(node) != FolderExpander::none || item->GetChildCount() > 0)
    SetFolderExpander(node, expand ? FolderExpander::expanded : FolderExpander::collapsed);
}
