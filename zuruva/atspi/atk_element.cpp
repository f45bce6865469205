#include "zuruva/atspi/atk_element.h"

#include <algorithm>
#include <cmath>

#include "platform/text/utf.h"
#include "zuruva/atspi/ui_caller.h"

// GObject types: a node (name, role, states, children), an element adding
// the component (extents, focus), and two kinds of element adding the
// action or the text interfaces.
struct ZuruvaNode {
  AtkObject parent;
  zuruva::atspi::ElementTree* tree;
  zuruva::IRawElementProviderSimple* provider;  // null for the application
  AtkRole role;
  gchar* name;  // what get_name answered last
};
struct ZuruvaNodeClass {
  AtkObjectClass parent_class;
};
struct ZuruvaElement {
  ZuruvaNode parent;
};
struct ZuruvaElementClass {
  ZuruvaNodeClass parent_class;
};
using ZuruvaActionable = ZuruvaElement;
using ZuruvaActionableClass = ZuruvaElementClass;
using ZuruvaTextual = ZuruvaElement;
using ZuruvaTextualClass = ZuruvaElementClass;

namespace {

using zuruva::atspi::ElementState;

ZuruvaNode* NodeOf(gpointer object) { return reinterpret_cast<ZuruvaNode*>(object); }

ElementState StateOf(ZuruvaNode* node) {
  ElementState state;
  if (node->provider != nullptr)
    node->tree->Ui().Call([&] { state = zuruva::atspi::ReadState(node->provider); });
  return state;
}

const gchar* NodeGetName(AtkObject* object) {
  ZuruvaNode* node = NodeOf(object);
  if (node->provider != nullptr) {
    // Asked often: the name alone, not the whole state.
    std::u16string name;
    node->tree->Ui().Call([&] { name = zuruva::atspi::ReadName(node->provider); });
    g_free(node->name);
    node->name = g_strdup(zuruva::atspi::BusText(name).c_str());
  }
  return node->name;
}

gint NodeGetNChildren(AtkObject* object) {
  ZuruvaNode* node = NodeOf(object);
  return static_cast<gint>(node->tree->ChildrenOf(object).size());
}

AtkObject* NodeRefChild(AtkObject* object, gint index) {
  const std::vector<AtkObject*> children = NodeOf(object)->tree->ChildrenOf(object);
  if (index < 0 || static_cast<size_t>(index) >= children.size())
    return nullptr;
  return ATK_OBJECT(g_object_ref(children[static_cast<size_t>(index)]));
}

gint NodeGetIndexInParent(AtkObject* object) {
  AtkObject* parent = object->accessible_parent;
  if (parent == nullptr)
    return -1;
  const std::vector<AtkObject*> siblings = NodeOf(object)->tree->ChildrenOf(parent);
  for (size_t i = 0; i < siblings.size(); ++i) {
    if (siblings[i] == object)
      return static_cast<gint>(i);
  }
  return -1;
}

AtkRole NodeGetRole(AtkObject* object) { return NodeOf(object)->role; }

AtkStateSet* NodeRefStateSet(AtkObject* object) {
  AtkStateSet* set = atk_state_set_new();
  ZuruvaNode* node = NodeOf(object);
  if (node->provider == nullptr)
    return set;
  const ElementState state = StateOf(node);
  if (!state.alive) {
    atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    return set;
  }
  const std::pair<bool, AtkStateType> states[] = {
      {state.enabled, ATK_STATE_ENABLED},
      {state.enabled, ATK_STATE_SENSITIVE},
      {state.focusable, ATK_STATE_FOCUSABLE},
      {state.focused, ATK_STATE_FOCUSED},
      {!state.offscreen, ATK_STATE_VISIBLE},
      {!state.offscreen, ATK_STATE_SHOWING},
      {state.toggle.has_value(), ATK_STATE_CHECKABLE},
      {state.toggle == zuruva::ToggleState_On, ATK_STATE_CHECKED},
      {state.toggle == zuruva::ToggleState_Indeterminate, ATK_STATE_INDETERMINATE},
      {state.has_value && !state.value_read_only, ATK_STATE_EDITABLE},
  };
  for (const auto& [on, type] : states) {
    if (on)
      atk_state_set_add_state(set, type);
  }
  return set;
}

void NodeFinalize(GObject* object);

}  // namespace

G_DEFINE_TYPE(ZuruvaNode, zuruva_node, ATK_TYPE_OBJECT)

static void zuruva_node_init(ZuruvaNode* node) {
  node->tree = nullptr;
  node->provider = nullptr;
  node->role = ATK_ROLE_UNKNOWN;
  node->name = nullptr;
}

static void zuruva_node_class_init(ZuruvaNodeClass* klass) {
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->get_name = NodeGetName;
  atk->get_n_children = NodeGetNChildren;
  atk->ref_child = NodeRefChild;
  atk->get_index_in_parent = NodeGetIndexInParent;
  atk->get_role = NodeGetRole;
  atk->ref_state_set = NodeRefStateSet;
  G_OBJECT_CLASS(klass)->finalize = NodeFinalize;
}

namespace {

void NodeFinalize(GObject* object) {
  ZuruvaNode* node = NodeOf(object);
  // The count is atomic and a provider whose owner is gone touches nothing
  // else, so the last reference may go from this thread.
  if (node->provider != nullptr)
    node->provider->Release();
  g_free(node->name);
  G_OBJECT_CLASS(zuruva_node_parent_class)->finalize(object);
}

void ElementGetExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType type) {
  ZuruvaNode* node = NodeOf(component);
  const ElementState state = StateOf(node);
  double left = state.bounds.left;
  double top = state.bounds.top;
  if (type == ATK_XY_WINDOW) {
    left -= state.root_bounds.left;
    top -= state.root_bounds.top;
  } else if (type == ATK_XY_PARENT && node->parent.accessible_parent != nullptr) {
    const ElementState parent = StateOf(NodeOf(node->parent.accessible_parent));
    left -= parent.bounds.left;
    top -= parent.bounds.top;
  }
  const auto whole = [](double v) { return static_cast<gint>(std::lround(v)); };
  if (x != nullptr)
    *x = whole(left);
  if (y != nullptr)
    *y = whole(top);
  if (width != nullptr)
    *width = whole(state.bounds.width);
  if (height != nullptr)
    *height = whole(state.bounds.height);
}

gboolean ElementGrabFocus(AtkComponent* component) {
  ZuruvaNode* node = NodeOf(component);
  bool focused = false;
  node->tree->Ui().Call([&] {
    zuruva::IRawElementProviderFragment* fragment = nullptr;
    if (zuruva::QueryAs(node->provider, &fragment) == zuruva::S_OK) {
      focused = fragment->SetFocus() == zuruva::S_OK;
      fragment->Release();
    }
  });
  return focused;
}

void ComponentInit(AtkComponentIface* iface) {
  iface->get_extents = ElementGetExtents;
  iface->grab_focus = ElementGrabFocus;
}

gint ActionGetNActions(AtkAction* action) {
  const ElementState state = StateOf(NodeOf(action));
  return state.invokable || state.toggle.has_value() ? 1 : 0;
}

const gchar* ActionGetName(AtkAction* /*action*/, gint index) { return index == 0 ? "click" : nullptr; }

const gchar* ActionGetDescription(AtkAction* /*action*/, gint index) { return index == 0 ? "" : nullptr; }

// Posted, not waited for: what the click starts (a dialog's modal loop)
// must not hold the bus call.
gboolean ActionDoAction(AtkAction* action, gint index) {
  ZuruvaNode* node = NodeOf(action);
  if (index != 0)
    return FALSE;
  zuruva::IRawElementProviderSimple* provider = node->provider;
  provider->AddRef();
  if (node->tree->Ui().Post([provider] {
        zuruva::atspi::Activate(provider);
        provider->Release();
      }))
    return TRUE;
  provider->Release();
  return FALSE;
}

void ActionInit(AtkActionIface* iface) {
  iface->get_n_actions = ActionGetNActions;
  iface->get_name = ActionGetName;
  iface->get_description = ActionGetDescription;
  iface->do_action = ActionDoAction;
}

std::string ValueText(ZuruvaNode* node) {
  std::optional<std::u16string> value;
  node->tree->Ui().Call([&] { value = zuruva::atspi::ReadValue(node->provider); });
  return zuruva::atspi::BusText(value.value_or(std::u16string()));
}

gchar* TextGetText(AtkText* text, gint start, gint end) {
  const std::string value = ValueText(NodeOf(text));
  const glong length = g_utf8_strlen(value.c_str(), -1);
  const glong last = end < 0 || end > length ? length : end;
  const glong first = std::clamp<glong>(start, 0, last);
  return g_utf8_substring(value.c_str(), first, last);
}

gint TextGetCharacterCount(AtkText* text) {
  return static_cast<gint>(g_utf8_strlen(ValueText(NodeOf(text)).c_str(), -1));
}

void TextInit(AtkTextIface* iface) {
  iface->get_text = TextGetText;
  iface->get_character_count = TextGetCharacterCount;
}

void EditableSetTextContents(AtkEditableText* text, const gchar* contents) {
  ZuruvaNode* node = NodeOf(text);
  const std::u16string value = vq::text::from_utf8(contents != nullptr ? contents : "");
  node->tree->Ui().Call([&] { zuruva::atspi::WriteValue(node->provider, value); });
}

void EditableInit(AtkEditableTextIface* iface) { iface->set_text_contents = EditableSetTextContents; }

}  // namespace

G_DEFINE_TYPE_WITH_CODE(ZuruvaElement, zuruva_element, zuruva_node_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, ComponentInit))
static void zuruva_element_init(ZuruvaElement* /*element*/) {}
static void zuruva_element_class_init(ZuruvaElementClass* /*klass*/) {}

G_DEFINE_TYPE_WITH_CODE(ZuruvaActionable, zuruva_actionable, zuruva_element_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, ActionInit))
static void zuruva_actionable_init(ZuruvaActionable* /*element*/) {}
static void zuruva_actionable_class_init(ZuruvaActionableClass* /*klass*/) {}

G_DEFINE_TYPE_WITH_CODE(ZuruvaTextual, zuruva_textual, zuruva_element_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, TextInit)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_EDITABLE_TEXT, EditableInit))
static void zuruva_textual_init(ZuruvaTextual* /*element*/) {}
static void zuruva_textual_class_init(ZuruvaTextualClass* /*klass*/) {}

namespace zuruva::atspi {

AtkRole RoleOf(int32_t control_type, bool password) {
  switch (control_type) {
    case UIA_ButtonControlTypeId: return ATK_ROLE_PUSH_BUTTON;
    case UIA_CheckBoxControlTypeId: return ATK_ROLE_CHECK_BOX;
    case UIA_ComboBoxControlTypeId: return ATK_ROLE_COMBO_BOX;
    case UIA_EditControlTypeId: return password ? ATK_ROLE_PASSWORD_TEXT : ATK_ROLE_ENTRY;
    case UIA_TextControlTypeId: return ATK_ROLE_LABEL;
    case UIA_GroupControlTypeId: return ATK_ROLE_PANEL;
    case UIA_WindowControlTypeId: return ATK_ROLE_FRAME;
    default: return ATK_ROLE_UNKNOWN;
  }
}

AtkObject* NewProviderElement(ElementTree& tree, FoundProvider found, const ElementState& state) {
  // Buttons have a Value pattern for their caption too; they act, they are
  // not text to edit.
  GType type = zuruva_element_get_type();
  if (state.invokable || state.toggle.has_value())
    type = zuruva_actionable_get_type();
  else if (state.has_value)
    type = zuruva_textual_get_type();
  ZuruvaNode* node = NodeOf(g_object_new(type, nullptr));
  node->tree = &tree;
  node->provider = found.simple;
  node->role = RoleOf(state.control_type, state.password);
  atk_object_initialize(ATK_OBJECT(node), nullptr);
  return ATK_OBJECT(node);
}

IRawElementProviderSimple* ProviderOf(AtkObject* element) { return NodeOf(element)->provider; }

AtkObject* NewApplicationElement(ElementTree& tree, const std::string& name) {
  ZuruvaNode* node = NodeOf(g_object_new(zuruva_node_get_type(), nullptr));
  node->tree = &tree;
  node->role = ATK_ROLE_APPLICATION;
  node->name = g_strdup(name.c_str());
  atk_object_initialize(ATK_OBJECT(node), nullptr);
  return ATK_OBJECT(node);
}

}  // namespace zuruva::atspi
