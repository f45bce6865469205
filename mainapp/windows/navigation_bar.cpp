#include "mainapp/windows/navigation_bar.h"

#include <utility>

#include "mainapp/scancore/recovery_entry_info.h"
#include "mainapp/windows/function_tab.h"
#include "zuruva/core/events.h"

namespace {

struct OptionEntry {
  const char16_t* option;
  const char16_t* clicked_item;
};

constexpr OptionEntry kEntries[] = {
    {u"delete_recovery_item", u"local_delete"},   {u"format_recovery_item", u"local_format"},
    {u"recycle_recovery_item", u"local_recycle"}, {u"part_recovery_item", u"local_lostpart"},
    {u"external_recovery_item", u"extern"},       {u"deep_recovery_item", u"deep"},
};

void SetClickedItem(std::u16string text) {
  RecoveryEntryInfo& entry = RecoveryEntryInfo::GetInstance();
  RecoveryEntryInfo::Values values = entry.Get();
  values.clkitem = std::move(text);
  entry.Set(std::move(values));
}

}  // namespace

std::u16string ClickedItemOf(std::u16string_view option) {
  for (const OptionEntry& entry : kEntries)
    if (option == entry.option)
      return entry.clicked_item;
  return {};
}

MainWndNavigationBar::MainWndNavigationBar(zuruva::tinywin* wnd) : wnd_(wnd) {}

bool MainWndNavigationBar::Init(zuruva::IBox* container, const std::shared_ptr<MainWndFunctionTab>& tab) {
  tab_ = tab;
  if (wnd_ == nullptr || container == nullptr)
    return false;
  root_ = zuruva::LoadXml(u"xml/MainWnd/MainWndNavigationBar.xml");
  if (root_ == nullptr)
    return false;
  if (!container->Add(root_)) {
    root_ = nullptr;
    return false;
  }
  MarkSelected(u"delete_recovery_item");
  SetClickedItem(u"local_delete");
  // A click, not a bare button-up, so Space and Return fold the modes too.
  if (zuruva::IControl* header = root_->FindControl(u"local_recovery_item"); header != nullptr)
    wnd_->BindControl(header, zuruva::EVENT_CLICK, [this](zuruva::_Msg*) { ToggleLocalModes(); });
  for (const OptionEntry& entry : kEntries) {
    if (zuruva::IControl* option = root_->FindControl(entry.option); option != nullptr)
      wnd_->BindControl(option, zuruva::EVENT_SELECT, [this](zuruva::_Msg* msg) { OnOptionSelected(msg); });
  }
  return true;
}

void MainWndNavigationBar::SelectFunction(const std::u16string& name) {
  if (const std::shared_ptr<MainWndFunctionTab> tab = tab_.lock())
    tab->SwitchTab(name);
}

void MainWndNavigationBar::Select(const std::u16string& name) {
  SelectFunction(name);
  MarkSelected(name);
}

void MainWndNavigationBar::MarkSelected(const std::u16string& name) {
  if (root_ == nullptr)
    return;
  if (auto* option = dynamic_cast<zuruva::IOptionBox*>(root_->FindControl(name.c_str())); option != nullptr)
    option->SetSelected(true, false);
}

void MainWndNavigationBar::OnOptionSelected(zuruva::_Msg* msg) {
  if (msg->sender == nullptr || msg->sender->GetName() == nullptr)
    return;
  const std::u16string name = msg->sender->GetName();
  SelectFunction(name);
  SetClickedItem(ClickedItemOf(name));
}

void MainWndNavigationBar::ToggleLocalModes() {
  zuruva::IControl* modes = root_->FindControl(u"local_recovery_sub_items");
  if (modes == nullptr)
    return;
  const bool shown = !modes->IsVisible();
  modes->SetVisible(shown);
  if (zuruva::IControl* expander = root_->FindControl(u"local_recovery_expand"); expander != nullptr)
    expander->ApplyTheme(shown ? u"theme_local_recovery_expand" : u"theme_local_recovery_collapse");
  root_->NeedUpdate();
}
