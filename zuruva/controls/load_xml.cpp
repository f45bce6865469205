// Detached control trees: LoadXml builds one from a layout, CloneControl
// builds one again from the tags and attributes a tree was built from.
#include "zuruva/controls/control_templates.h"
#include "zuruva/core/layout_builder.h"
#include "zuruva_controls.h"

namespace zuruva {

IBox* LoadXml(const char16_t* layout) {
  if (layout == nullptr)
    return nullptr;
  XmlDocument doc;
  if (LoadXmlDocument(layout, doc) != 0)
    return nullptr;
  const std::u16string_view source = layout[0] == u'<' ? std::u16string_view(u"(text)") : layout;
  ControlBase* root = BuildChildren(doc.Top(), nullptr, nullptr, source);
  auto* box = dynamic_cast<IBox*>(root);
  if (box == nullptr)
    delete root;  // nobody could take a root that is not a box
  return box;
}

IControl* CloneControl(IControl* source) {
  ControlBase* from = ImplOf(source);
  if (from == nullptr)
    return nullptr;
  ControlBase* copy = CreateControlByTag(from->GetTagName().c_str());
  if (copy == nullptr)
    return nullptr;
  copy->SetTagName(from->GetTagName().c_str());
  copy->SetWindow(nullptr);
  const AttributeList attributes = from->GetAttributeList();
  for (const auto& [name, value] : attributes)
    copy->SetAttribute(name, value.c_str());
  copy->SetAttributeList(attributes);
  auto* from_box = dynamic_cast<BoxBase*>(from);
  auto* copy_box = dynamic_cast<BoxBase*>(copy);
  if (from_box != nullptr && copy_box != nullptr) {
    for (ControlBase* child : from_box->children()) {
      if (ControlBase* clone = ImplOf(CloneControl(dynamic_cast<IControl*>(child))); clone != nullptr) {
        if (!copy_box->Add(clone))
          delete clone;
      }
    }
  }
  return dynamic_cast<IControl*>(copy);
}

}  // namespace zuruva
