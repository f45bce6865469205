#include "zuruva/controls/tab_box.h"

#include "zuruva/core/skin_errors.h"

namespace zuruva {

void TabBox::ShowPage(ControlBase* page, bool show) {
  page->SetMouseEnabled(show);
  if (auto* box = dynamic_cast<BoxBase*>(page))
    box->SetMouseChildEnabled(show);
  page->SetFadeVisible(show);
}

void TabBox::DoInit() {
  initialised_ = true;
  if (pending_ >= 0)
    SelectItem(pending_);
}

bool TabBox::SetAttribute(std::u16string_view name, const char16_t* value) {
  if (value == nullptr || name != u"selectedid")
    return BoxT::SetAttribute(name, value);
  const int index = ReadIntValue(name, value);
  if (initialised_)
    SelectItem(index);
  else
    pending_ = index;
  return true;
}

bool TabBox::SelectItem(int index) {
  if (index < 0 || index >= GetCount())
    return false;
  if (index == current_)
    return true;
  const int previous = current_;
  current_ = index;
  for (int i = 0; i < GetCount(); ++i)
    ShowPage(BoxBase::GetItemAt(i), i == index);
  if (Window* window = GetWindow(); window != nullptr) {
    window->MoveFocus(true);
    window->SendNotify(this, EVENT_SELECT, static_cast<WParam>(index), previous);
  }
  return true;
}

bool TabBox::SelectItem(IControl* page) {
  const int index = page != nullptr ? BoxBase::GetItemIndex(ImplOf(page)) : -1;
  return index >= 0 && SelectItem(index);
}

bool TabBox::SelectItem(const char16_t* name) {
  if (name == nullptr)
    return false;
  const int index = BoxBase::GetItemIndex(FindChildByName(name));
  return index >= 0 && SelectItem(index);
}

bool TabBox::Add(ControlBase* child) {
  if (!BoxBase::Add(child))
    return false;
  if (current_ < 0 && child->IsVisible())
    current_ = GetCount() - 1;
  else
    ShowPage(child, false);
  return true;
}

bool TabBox::AddAt(ControlBase* child, int index) {
  if (!BoxBase::AddAt(child, index))
    return false;
  if (current_ < 0 && child->IsVisible()) {
    current_ = index;
    return true;
  }
  ShowPage(child, false);
  if (index <= current_)
    ++current_;
  return true;
}

bool TabBox::Remove(ControlBase* child) {
  const int index = child != nullptr ? BoxBase::GetItemIndex(child) : -1;
  if (index < 0 || !BoxBase::Remove(child))
    return false;
  if (index == current_) {
    current_ = GetCount() > 0 ? 0 : -1;
    if (current_ == 0)
      ShowPage(BoxBase::GetItemAt(0), true);
    NeedParentUpdate();
  } else if (index < current_) {
    --current_;
  }
  return true;
}

bool TabBox::RemoveAt(int index) {
  ControlBase* child = BoxBase::GetItemAt(index);
  return child != nullptr && Remove(child);
}

void TabBox::RemoveAll() {
  current_ = -1;
  BoxT::RemoveAll();
  NeedParentUpdate();
}

bool ChildBox::SetAttribute(std::u16string_view name, const char16_t* value) {
  if (value == nullptr || name != u"xmlfile")
    return BoxT::SetAttribute(name, value);
  xml_file_ = value;
  return true;
}

void ChildBox::Init() {
  // The layout joins once, however often the tree is attached again.
  if (xml_file_.empty() || loaded_)
    return;
  loaded_ = true;
  if (ControlBase* root = ImplOf(LoadXml(xml_file_.c_str())); root != nullptr) {
    if (!BoxBase::Add(root))
      delete root;
    return;
  }
  BoxT::RemoveAll();
}

}  // namespace zuruva
