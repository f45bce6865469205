#include "zuruva/core/layout_builder.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/split.h"
#include "zuruva/core/box_base.h"
#include "zuruva/core/skin_errors.h"
#include "zuruva/core/text_utils.h"
#include "zuruva/core/window.h"

namespace zuruva {
namespace {

struct Build {
  Window* window;
  std::u16string source;
  bool reported_depth = false;

  void Report(const std::u16string& what) const { ReportSkinError(u"layout \"" + source + u"\": " + what); }
  // The same from pieces, joined in one string (reports made in loops).
  void Report(std::initializer_list<std::u16string_view> pieces) const {
    std::u16string what;
    for (const std::u16string_view piece : pieces)
      what += piece;
    Report(what);
  }
};

ControlBase* BuildLevel(Build& build, const XmlElement& element, ControlBase* parent, int depth);

void BindEvents(const Build& build, const XmlElement& e, const std::u16string& tag, ControlBase* parent) {
  if (parent == nullptr) {
    build.Report(u"<" + tag + u"> outside any control binds nothing");
    return;
  }
  const std::optional<std::u16string> types = e.Attribute(u"type");
  const std::optional<std::u16string> receivers = e.Attribute(u"receiver");
  const std::u16string attributes = e.Attribute(u"attribute").value_or(u"");
  if (!types || !receivers) {
    build.Report(u"<" + tag + u"> without \"type\" or \"receiver\" binds nothing");
    return;
  }
  for (const std::u16string_view type_piece : vq::text::split(*types, u" ", vq::text::EmptyPieces::drop)) {
    const std::u16string type(type_piece);
    if (GetEventCode(type.c_str()) == 0)
      build.Report({u"<", tag, u"> names the unknown event \"", type, u"\""});
    for (const std::u16string_view receiver_piece : vq::text::split(*receivers, u" ", vq::text::EmptyPieces::drop)) {
      const std::u16string receiver(receiver_piece);
      if (!parent->AddEvent(tag.c_str(), type.c_str(), receiver.c_str(), attributes.c_str())) {
        build.Report(u"<" + tag + u"> is not accepted by <" + parent->GetTagName() + u">");
        return;
      }
    }
  }
}

// Creates one control with its attributes and, below it, its children.
ControlBase* BuildControl(Build& build, const XmlElement& e, const std::u16string& tag, int depth) {
  ControlBase* control = CreateControlByTag(tag.c_str());
  if (control == nullptr) {
    build.Report(u"unknown element <" + tag + u"> is left out with everything inside it");
    return nullptr;
  }
  control->SetTagName(tag.c_str());
  control->SetWindow(build.window);  // before the attributes: some need the window
  AttributeList list = e.Attributes();
  for (const auto& [name, value] : list) {
    if (!control->SetAttribute(name, value.c_str()))
      build.Report({u"<", tag, u"> has no attribute \"", name, u"\""});
  }
  control->SetAttributeList(std::move(list));
  BuildLevel(build, e, control, depth + 1);
  return control;
}

ControlBase* BuildLevel(Build& build, const XmlElement& element, ControlBase* parent, int depth) {
  const std::vector<XmlElement> children = element.Children();
  if (!children.empty() && depth > kMaxLayoutDepth) {
    if (!build.reported_depth)
      build.Report(u"elements nested more than 64 deep are left out");
    build.reported_depth = true;
    return nullptr;
  }
  auto* box = dynamic_cast<BoxBase*>(parent);
  ControlBase* last = nullptr;
  std::vector<ControlBase*> free_controls;
  for (const XmlElement& e : children) {
    const std::u16string tag = e.Tag();
    if (tag == u"Event" || tag == u"BubbledEvent") {
      BindEvents(build, e, tag, parent);
      continue;
    }
    if (parent != nullptr && box == nullptr) {
      build.Report(u"<" + parent->GetTagName() + u"> holds no controls; <" + tag + u"> is left out");
      continue;
    }
    last = BuildControl(build, e, tag, depth);
    if (last == nullptr)
      continue;
    if (box != nullptr) {
      if (!box->Add(last) && !box->Keeps(last)) {
        build.Report(u"<" + parent->GetTagName() + u"> does not take <" + tag + u">; it is left out");
        delete last;
        last = nullptr;
      }
    } else {
      free_controls.push_back(last);
    }
  }
  // Only one top-level control is handed back; the others would belong to
  // nobody.
  for (ControlBase* control : free_controls) {
    if (control != last) {
      build.Report(u"more than one top-level control; <" + control->GetTagName() + u"> is left out");
      delete control;
    }
  }
  return last;
}

}  // namespace

ControlBase* BuildChildren(const XmlElement& element, Window* window, ControlBase* parent, std::u16string_view source) {
  Build build{window, std::u16string(source)};
  return BuildLevel(build, element, parent, 0);
}

ControlBase* LoadWindowXml(const char16_t* path, Window* window) {
  if (path == nullptr || window == nullptr)
    return nullptr;
  XmlDocument doc;
  if (LoadXmlDocument(path, doc) != 0) {
    ReportSkinError(u"layout \"" + std::u16string(path) + u"\" cannot be read");
    return nullptr;
  }
  const XmlElement root = doc.Root();
  if (root.Tag() == u"Window" && window->GetHwnd()) {
    for (const auto& [name, value] : root.Attributes()) {
      if (!window->SetAttribute(name, value.c_str()))
        ReportSkinError(u"layout \"" + std::u16string(path) + u"\": <Window> has no attribute \"" + name + u"\"");
    }
  }
  return BuildChildren(root, window, nullptr, path);
}

}  // namespace zuruva
