// The providers of controls in a window without a native one (its screen
// origin is (0, 0)): ids, the tree, properties, the provider each control
// class gets, and the patterns acting on their controls.
#include "zuruva/automation/control_providers.h"

#include <gtest/gtest.h>

#include <set>

#include "zuruva/controls/basic_controls.h"
#include "zuruva/controls/buttons.h"
#include "zuruva/controls/combo.h"
#include "zuruva/controls/list_item.h"
#include "zuruva/controls/rich_edit.h"
#include "zuruva/core/box_base.h"
#include "zuruva/testing/hosted_window.h"
#include "zuruva/testing/skin_session.h"

namespace zuruva::testing {
namespace {

// An owned reference, released at the end of the scope.
template <typename T>
class Ref {
 public:
  Ref() = default;
  explicit Ref(T* p) : p_(p) {}
  ~Ref() { reset(); }
  Ref(Ref&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  void reset() {
    if (p_ != nullptr)
      p_->Release();
    p_ = nullptr;
  }
  T** out() {
    reset();
    return &p_;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// The identity of a COM-style object: its IUnknown.
IUnknown* Identity(IUnknown* object) {
  if (object == nullptr)
    return nullptr;
  IUnknown* unknown = nullptr;
  EXPECT_EQ(object->QueryInterface(Iid::IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  unknown->Release();
  return unknown;
}

IUnknown* Identity(ControlBase* control) { return Identity(control->GetAccessibleProvider()); }

template <typename T>
Ref<T> Query(IUnknown* object) {
  Ref<T> ref;
  QueryAs(object, ref.out());
  return ref;
}

template <typename T>
Ref<T> Query(ControlBase* control) {
  return Query<T>(control->GetAccessibleProvider());
}

std::vector<int32_t> RuntimeId(ControlBase* control) {
  SafeArrayPtr ids;
  EXPECT_EQ(Query<IRawElementProviderFragment>(control)->GetRuntimeId(&ids), S_OK);
  return ids != nullptr ? ids->ints() : std::vector<int32_t>{};
}

IUnknown* Navigated(IRawElementProviderFragment* from, NavigateDirection direction) {
  Ref<IRawElementProviderFragment> to;
  EXPECT_EQ(from->Navigate(direction, to.out()), S_OK);
  return Identity(to.get());
}

Variant Property(ControlBase* control, PROPERTYID property) {
  Variant value;
  EXPECT_EQ(control->GetAccessibleProvider()->GetPropertyValue(property, &value), S_OK);
  return value;
}

class ControlProviderTest : public ::testing::Test {
 protected:
  ControlBase* Build(const char16_t* xml) { return host_.Build(xml); }
  ControlBase* Find(const char16_t* name) { return host_.Find(name); }
  std::vector<std::string> Events() { return host_.Lines({EVENT_CLICK, EVENT_SELECT, EVENT_UNSELECT}); }

  HostedWindow host_;
};

TEST_F(ControlProviderTest, RuntimeIdsAreTheIndexPathUpToTheRoot) {
  Build(
      u"<VBox name='root'><HBox name='row'><Control name='a'/><Control name='b' visible='0'/>"
      u"<Button name='c'/></HBox><Label name='d'/></VBox>");
  const struct {
    const char16_t* name;
    std::vector<int32_t> id;
  } cases[] = {
      {u"root", {1, 3}}, {u"row", {0, 1, 3}}, {u"b", {1, 0, 1, 3}}, {u"c", {2, 0, 1, 3}}, {u"d", {1, 1, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(vq::text::to_utf8(c.name));
    EXPECT_EQ(RuntimeId(Find(c.name)), c.id);
  }
}

TEST_F(ControlProviderTest, NavigationWalksTheTreeAndTheWindowIsAboveTheRoot) {
  ControlBase* root = Build(
      u"<VBox name='root'><HBox name='row'><Control name='a'/><Control name='b' "
      u"visible='0'/><Control name='c'/></HBox><HBox name='empty'/></VBox>");
  IUnknown* window = Identity(host_.window().GetAccessibleProvider());
  Ref<IRawElementProviderFragment> window_fragment = Query<IRawElementProviderFragment>(window);
  EXPECT_EQ(Navigated(window_fragment.get(), NavigateDirection_FirstChild), Identity(root));
  EXPECT_EQ(Navigated(window_fragment.get(), NavigateDirection_Parent), nullptr);
  EXPECT_EQ(Navigated(window_fragment.get(), NavigateDirection_NextSibling), nullptr);

  const struct {
    const char16_t* from;
    NavigateDirection direction;
    const char16_t* to;  // null: none; u"window": the window's provider
  } cases[] = {
      {u"root", NavigateDirection_Parent, u"window"},
      {u"root", NavigateDirection_NextSibling, nullptr},
      {u"root", NavigateDirection_FirstChild, u"row"},
      {u"root", NavigateDirection_LastChild, u"empty"},
      {u"row", NavigateDirection_Parent, u"root"},
      {u"a", NavigateDirection_NextSibling, u"b"},  // hidden items count
      {u"b", NavigateDirection_NextSibling, u"c"},
      {u"c", NavigateDirection_PreviousSibling, u"b"},
      {u"a", NavigateDirection_PreviousSibling, nullptr},
      {u"c", NavigateDirection_NextSibling, nullptr},
      {u"a", NavigateDirection_FirstChild, nullptr},
      {u"empty", NavigateDirection_FirstChild, nullptr},
      {u"empty", NavigateDirection_PreviousSibling, u"row"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(vq::text::to_utf8(c.from) + " " + std::to_string(c.direction));
    IUnknown* expected = c.to == nullptr                          ? nullptr
                         : std::u16string_view(c.to) == u"window" ? window
                                                                  : Identity(Find(c.to));
    EXPECT_EQ(Navigated(Query<IRawElementProviderFragment>(Find(c.from)).get(), c.direction), expected);
  }
}

TEST_F(ControlProviderTest, EachControlClassGetsItsProvider) {
  const Iid patterns[] = {Iid::IValueProvider,     Iid::IInvokeProvider,        Iid::IRangeValueProvider,
                          Iid::IToggleProvider,    Iid::IItemContainerProvider, Iid::IScrollProvider,
                          Iid::ISelectionProvider, Iid::ISelectionItemProvider, Iid::IExpandCollapseProvider};
  const struct {
    const char16_t* xml;
    int32_t control_type;
    std::set<Iid> answers;
  } cases[] = {
      {u"<Control name='x'/>", UIA_CustomControlTypeId, {}},
      {u"<Label name='x'/>", UIA_TextControlTypeId, {Iid::IValueProvider}},
      {u"<Progress name='x'/>", UIA_TextControlTypeId, {Iid::IValueProvider}},
      {u"<Slider name='x'/>", UIA_TextControlTypeId, {Iid::IValueProvider}},
      {u"<HotKey name='x'/>", UIA_TextControlTypeId, {Iid::IValueProvider}},
      {u"<Button name='x'/>", UIA_ButtonControlTypeId, {Iid::IInvokeProvider, Iid::IValueProvider}},
      {u"<ButtonBox name='x'/>", UIA_ButtonControlTypeId, {Iid::IInvokeProvider, Iid::IValueProvider}},
      {u"<CheckBox name='x'/>",
       UIA_CheckBoxControlTypeId,
       {Iid::IToggleProvider, Iid::IInvokeProvider, Iid::IValueProvider}},
      {u"<Option name='x'/>",
       UIA_CheckBoxControlTypeId,
       {Iid::IToggleProvider, Iid::IInvokeProvider, Iid::IValueProvider}},
      {u"<ListBox><Item name='x'/></ListBox>",
       UIA_CheckBoxControlTypeId,
       {Iid::IToggleProvider, Iid::IInvokeProvider, Iid::IValueProvider}},
      {u"<VBox name='x'/>", UIA_GroupControlTypeId, {Iid::IItemContainerProvider}},
      {u"<ListBox name='x'/>", UIA_GroupControlTypeId, {Iid::IItemContainerProvider}},
      {u"<TabBox name='x'/>", UIA_GroupControlTypeId, {Iid::IItemContainerProvider}},
      {u"<Combo name='x'/>",
       UIA_ComboBoxControlTypeId,
       {Iid::ISelectionProvider, Iid::IValueProvider, Iid::IExpandCollapseProvider}},
      {u"<RichEdit name='x'/>", UIA_EditControlTypeId, {Iid::IValueProvider}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(vq::text::to_utf8(c.xml));
    HostedWindow host;
    host.Build((std::u16string(u"<VBox>") + c.xml + u"</VBox>").c_str());
    ControlBase* control = host.Find(u"x");
    EXPECT_EQ(Property(control, UIA_ControlTypePropertyId).lVal, c.control_type);
    IRawElementProviderSimple* provider = control->GetAccessibleProvider();
    EXPECT_EQ(provider, control->GetAccessibleProvider()) << "made once and kept";
    for (const Iid iid : patterns) {
      void* out = nullptr;
      const HRESULT hr = provider->QueryInterface(iid, &out);
      EXPECT_EQ(hr, c.answers.count(iid) != 0 ? S_OK : E_NOINTERFACE) << static_cast<int>(iid);
      if (out != nullptr)
        static_cast<IUnknown*>(out)->Release();
    }
    void* root = nullptr;
    EXPECT_EQ(provider->QueryInterface(Iid::IRawElementProviderFragmentRoot, &root), E_NOINTERFACE);
  }
}

TEST_F(ControlProviderTest, PatternProvidersAnswerForTheirPatternsOnly) {
  Build(u"<VBox><CheckBox name='cb'/></VBox>");
  IRawElementProviderSimple* provider = Find(u"cb")->GetAccessibleProvider();
  const struct {
    PATTERNID pattern;
    Iid iid;  // IUnknown: the pattern is not there
  } cases[] = {
      {UIA_TogglePatternId, Iid::IToggleProvider}, {UIA_InvokePatternId, Iid::IInvokeProvider},
      {UIA_ValuePatternId, Iid::IValueProvider},   {UIA_SelectionPatternId, Iid::IUnknown},
      {UIA_ItemContainerPatternId, Iid::IUnknown}, {UIA_WindowPatternId, Iid::IUnknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    Ref<IUnknown> pattern;
    ASSERT_EQ(provider->GetPatternProvider(c.pattern, pattern.out()), S_OK);
    EXPECT_EQ(static_cast<bool>(pattern), c.iid != Iid::IUnknown);
    if (pattern) {
      void* out = nullptr;
      EXPECT_EQ(pattern->QueryInterface(c.iid, &out), S_OK);
      static_cast<IUnknown*>(out)->Release();
    }
  }
}

TEST_F(ControlProviderTest, PropertiesComeFromTheControl) {
  Build(
      u"<VBox><Button name='ok' tooltiptext='Saves' keyboard='0' width='40' height='20'/>"
      u"<CheckBox name='off' enabled='0' visible='0'/><Control/></VBox>");
  ControlBase* ok = Find(u"ok");
  ControlBase* unnamed = dynamic_cast<BoxBase*>(host_.window().GetRoot())->GetItemAt(2);
  EXPECT_EQ(Property(ok, UIA_NamePropertyId).bstrVal, u"ok");
  EXPECT_EQ(Property(ok, UIA_AutomationIdPropertyId).bstrVal, u"ok");
  EXPECT_EQ(Property(unnamed, UIA_NamePropertyId).vt, VT_EMPTY);
  EXPECT_EQ(Property(ok, UIA_LocalizedControlTypePropertyId).bstrVal, u"button");
  EXPECT_EQ(Property(Find(u"off"), UIA_LocalizedControlTypePropertyId).bstrVal, u"checkbox");
  EXPECT_EQ(Property(ok, UIA_HelpTextPropertyId).bstrVal, u"Saves");
  EXPECT_EQ(Property(unnamed, UIA_HelpTextPropertyId).vt, VT_EMPTY);
  EXPECT_EQ(Property(ok, UIA_CulturePropertyId).lVal, 1033);
  EXPECT_EQ(Property(ok, UIA_FillColorPropertyId).vt, VT_I4);
  EXPECT_EQ(Property(ok, UIA_ProviderDescriptionPropertyId).vt, VT_EMPTY);
  const struct {
    const char16_t* name;
    PROPERTYID property;
    bool value;
  } flags[] = {
      {u"ok", UIA_IsKeyboardFocusablePropertyId, false},
      {u"off", UIA_IsKeyboardFocusablePropertyId, true},
      {u"ok", UIA_IsEnabledPropertyId, true},
      {u"off", UIA_IsEnabledPropertyId, false},
      {u"ok", UIA_IsOffscreenPropertyId, false},
      {u"off", UIA_IsOffscreenPropertyId, true},
      {u"ok", UIA_IsControlElementPropertyId, true},
      {u"ok", UIA_IsContentElementPropertyId, true},
      {u"ok", UIA_IsPasswordPropertyId, false},
      {u"ok", UIA_HasKeyboardFocusPropertyId, false},
  };
  for (const auto& f : flags) {
    SCOPED_TRACE(f.property);
    const Variant value = Property(Find(f.name), f.property);
    EXPECT_EQ(value.vt, VT_BOOL);
    EXPECT_EQ(value.boolVal, f.value);
  }
  int32_t options = 0;
  EXPECT_EQ(ok->GetAccessibleProvider()->get_ProviderOptions(&options), S_OK);
  EXPECT_EQ(options, ProviderOptions_ServerSideProvider | ProviderOptions_UseComThreading);
}

TEST_F(ControlProviderTest, FocusGoesThroughTheProvider) {
  Build(u"<VBox><Button name='a' width='40' height='20'/><Button name='b' width='40' height='20'/></VBox>");
  ControlBase* b = Find(u"b");
  ASSERT_EQ(Query<IRawElementProviderFragment>(b)->SetFocus(), S_OK);
  EXPECT_EQ(host_.window().GetFocusControl(), b);
  EXPECT_TRUE(Property(b, UIA_HasKeyboardFocusPropertyId).boolVal);
  b->SetCaptured(true);
  EXPECT_FALSE(Property(b, UIA_HasKeyboardFocusPropertyId).boolVal) << "captured";
}

TEST_F(ControlProviderTest, BoundsAreTheScrolledPositionAndTheRootIsTheWindow) {
  Build(u"<VBox padding='5,7,0,0'><Button name='b' width='40' height='20'/></VBox>");
  UiaRect bounds;
  ASSERT_EQ(Query<IRawElementProviderFragment>(Find(u"b"))->get_BoundingRectangle(&bounds), S_OK);
  EXPECT_EQ(bounds, (UiaRect{5, 7, 40, 20}));
  Ref<IRawElementProviderFragmentRoot> root;
  ASSERT_EQ(Query<IRawElementProviderFragment>(Find(u"b"))->get_FragmentRoot(root.out()), S_OK);
  EXPECT_EQ(Identity(root.get()), Identity(host_.window().GetAccessibleProvider()));
  Ref<IRawElementProviderSimple> host;
  ASSERT_EQ(Find(u"b")->GetAccessibleProvider()->get_HostRawElementProvider(host.out()), S_OK);
  EXPECT_EQ(Identity(host.get()), Identity(root.get()));
}

TEST_F(ControlProviderTest, AControlWithoutAWindowHasNoFragmentRoot) {
  std::unique_ptr<ControlBase> loose(BuildText(u"<Button name='loose'/>", nullptr));
  Ref<IRawElementProviderFragmentRoot> root;
  EXPECT_EQ(Query<IRawElementProviderFragment>(loose.get())->get_FragmentRoot(root.out()), E_FAIL);
  EXPECT_EQ(Navigated(Query<IRawElementProviderFragment>(loose.get()).get(), NavigateDirection_Parent), nullptr);
  EXPECT_EQ(RuntimeId(loose.get()), (std::vector<int32_t>{1, 3}));
}

TEST_F(ControlProviderTest, AProviderOutlivingItsControlIsNoLongerAvailable) {
  Build(u"<VBox name='root'><CheckBox name='cb'/></VBox>");
  ControlBase* check = Find(u"cb");
  Ref<IRawElementProviderSimple> simple(SimpleOf(check));
  const int before = LiveProviders();
  dynamic_cast<BoxBase*>(Find(u"root"))->Remove(check);
  host_.window().RunDelayedCleanup();
  ASSERT_EQ(host_.Find(u"cb"), nullptr) << "deleted";

  Ref<IRawElementProviderFragment> fragment = Query<IRawElementProviderFragment>(simple.get());
  Ref<IToggleProvider> toggle = Query<IToggleProvider>(simple.get());
  Ref<IInvokeProvider> invoke = Query<IInvokeProvider>(simple.get());
  Ref<IValueProvider> value = Query<IValueProvider>(simple.get());
  ASSERT_TRUE(fragment && toggle && invoke && value) << "QueryInterface still answers";
  Variant v;
  int32_t options;
  Ref<IUnknown> unknown;
  Ref<IRawElementProviderSimple> other;
  Ref<IRawElementProviderFragment> near;
  Ref<IRawElementProviderFragmentRoot> root;
  SafeArrayPtr array;
  UiaRect rect;
  ToggleState state;
  BString text;
  bool flag;
  const HRESULT results[] = {
      simple->get_ProviderOptions(&options),
      simple->GetPatternProvider(UIA_TogglePatternId, unknown.out()),
      simple->GetPropertyValue(UIA_NamePropertyId, &v),
      simple->get_HostRawElementProvider(other.out()),
      fragment->Navigate(NavigateDirection_Parent, near.out()),
      fragment->GetRuntimeId(&array),
      fragment->get_BoundingRectangle(&rect),
      fragment->GetEmbeddedFragmentRoots(&array),
      fragment->SetFocus(),
      fragment->get_FragmentRoot(root.out()),
      toggle->Toggle(),
      toggle->get_ToggleState(&state),
      invoke->Invoke(),
      value->SetValue(u"x"),
      value->get_Value(&text),
      value->get_IsReadOnly(&flag),
  };
  for (size_t i = 0; i < std::size(results); ++i)
    EXPECT_EQ(results[i], UIA_E_ELEMENTNOTAVAILABLE) << "call " << i;
  EXPECT_EQ(LiveProviders(), before) << "the client's references keep it";
  simple.reset();
  fragment.reset();
  toggle.reset();
  invoke.reset();
  value.reset();
  EXPECT_EQ(LiveProviders(), before - 1) << "freed at the last release";
}

// Toggle is a click: a check box turns over, an option or an item is
// chosen (never unchosen), with the events a click sends; each reports
// its state. A button has no state and no Toggle.
TEST_F(ControlProviderTest, ToggleDoesWhatAClickDoesAndReportsTheState) {
  const struct {
    const char* name;
    const char16_t* layout;  // the control toggled is "x"
    std::vector<std::string> first, second;
    ToggleState after_first, after_second;
  } cases[] = {
      {"check box", u"<VBox><CheckBox name='x'/></VBox>", {"40 x"}, {"41 x"}, ToggleState_On, ToggleState_Off},
      {"check-box box", u"<VBox><CheckBoxBox name='x'/></VBox>", {"40 x"}, {"41 x"}, ToggleState_On, ToggleState_Off},
      {"option",
       u"<VBox><Option name='x' group='g'/><Option name='o' group='g' selected='1'/></VBox>",
       {"39 x", "41 o", "40 x"},
       {"39 x", "41 o", "40 x"},
       ToggleState_On,
       ToggleState_On},
      {"option box",
       u"<VBox><OptionBox name='x' group='g'/><OptionBox name='o' group='g' selected='1'/></VBox>",
       {"39 x", "41 o", "40 x"},
       {"39 x", "41 o", "40 x"},
       ToggleState_On,
       ToggleState_On},
      // The list's own "select" (no name) follows its item's.
      {"list item",
       u"<ListBox><Item name='o'/><Item name='x'/></ListBox>",
       {"39 x", "40 x", "40 "},
       {"39 x", "41 x", "40 x", "40 "},
       ToggleState_On,
       ToggleState_On},
      {"tree node",
       u"<TreeView><TreeNode name='o'/><TreeNode name='x'/></TreeView>",
       {"39 x", "40 x", "40 "},
       {"39 x", "41 x", "40 x", "40 "},
       ToggleState_On,
       ToggleState_On},
      {"disabled check box",
       u"<VBox><CheckBox name='x' enabled='0'/></VBox>",
       {},
       {},
       ToggleState_Off,
       ToggleState_Off},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Build(c.layout);
    host_.sink().Clear();
    Ref<IToggleProvider> toggle = Query<IToggleProvider>(Find(u"x"));
    ASSERT_TRUE(toggle);
    ToggleState state = ToggleState_Indeterminate;
    ASSERT_EQ(toggle->get_ToggleState(&state), S_OK);
    EXPECT_EQ(state, ToggleState_Off);
    for (const auto& [events, after] : {std::pair{c.first, c.after_first}, std::pair{c.second, c.after_second}}) {
      ASSERT_EQ(toggle->Toggle(), S_OK);
      EXPECT_EQ(Events(), events);
      host_.sink().Clear();
      ASSERT_EQ(toggle->get_ToggleState(&state), S_OK);
      EXPECT_EQ(state, after);
    }
  }
  Build(u"<VBox><Button name='b'/></VBox>");
  EXPECT_FALSE(Query<IToggleProvider>(Find(u"b")));
}

TEST_F(ControlProviderTest, InvokeClicksButtonsOnly) {
  Build(
      u"<VBox><Button name='b'/><ButtonBox name='bb'/><Button name='off' enabled='0'/>"
      u"<CheckBox name='cb'/></VBox>");
  for (const char16_t* name : {u"b", u"bb", u"off", u"cb"})
    EXPECT_EQ(Query<IInvokeProvider>(Find(name))->Invoke(), S_OK);
  EXPECT_EQ(Events(), (std::vector<std::string>{"39 b", "39 bb"}));
}

TEST_F(ControlProviderTest, LabelsGiveAndTakeTheirTextOthersHaveNone) {
  Build(
      u"<VBox><Label name='l' text='Hello'/><LabelBox name='lb' text='Box'/><Button name='b' text='OK'/>"
      u"</VBox>");
  Ref<IValueProvider> label = Query<IValueProvider>(Find(u"l"));
  BString text;
  ASSERT_EQ(label->get_Value(&text), S_OK);
  EXPECT_EQ(text, u"Hello");
  ASSERT_EQ(label->SetValue(u"Bye"), S_OK);
  EXPECT_EQ(dynamic_cast<Label*>(Find(u"l"))->GetTextString(), u"Bye");
  EXPECT_EQ(label->SetValue(nullptr), E_INVALIDARG);
  ASSERT_EQ(Query<IValueProvider>(Find(u"lb"))->get_Value(&text), S_OK);
  EXPECT_EQ(text, u"Box");
  bool read_only = false;
  EXPECT_EQ(label->get_IsReadOnly(&read_only), S_OK);
  EXPECT_TRUE(read_only);
  Ref<IRangeValueProvider> range = Query<IRangeValueProvider>(Find(u"l"));
  EXPECT_FALSE(range) << "no RangeValue pattern on a label";

  Ref<IValueProvider> button = Query<IValueProvider>(Find(u"b"));
  EXPECT_EQ(button->get_Value(&text), E_INVALIDARG);
  EXPECT_FALSE(text.has_value());
  EXPECT_EQ(button->SetValue(u"x"), E_INVALIDARG);
  EXPECT_EQ(dynamic_cast<Button*>(Find(u"b"))->GetTextString(), u"OK");
}

TEST_F(ControlProviderTest, ItemSearchOfABox) {
  Build(
      u"<VBox name='root'><HBox name='row'><Control name='a' visible='0'/><Control name='b'/>"
      u"<HBox><Label name='deep'/></HBox></HBox></VBox>");
  Ref<IItemContainerProvider> row = Query<IItemContainerProvider>(Find(u"row"));
  IRawElementProviderSimple* a = Find(u"a")->GetAccessibleProvider();
  IRawElementProviderSimple* deep = Find(u"deep")->GetAccessibleProvider();
  IRawElementProviderSimple* last = dynamic_cast<BoxBase*>(Find(u"row"))->GetItemAt(2)->GetAccessibleProvider();
  const struct {
    const char* label;
    IRawElementProviderSimple* start;
    PROPERTYID property;
    Variant value;
    HRESULT result;
    const char16_t* found;
  } cases[] = {
      {"first item, even hidden", nullptr, 0, Variant{}, S_OK, u"a"},
      {"after an item", a, 0, Variant{}, S_OK, u"b"},
      {"after the last item", last, 0, Variant{}, S_OK, nullptr},
      {"by name, deep inside", nullptr, UIA_NamePropertyId, Variant::Str(u"deep"), S_OK, u"deep"},
      {"by automation id", deep, UIA_AutomationIdPropertyId, Variant::Str(u"b"), S_OK, u"b"},
      {"unknown name", nullptr, UIA_NamePropertyId, Variant::Str(u"zz"), S_OK, nullptr},
      {"null name", nullptr, UIA_NamePropertyId, Variant::Str(std::nullopt), E_INVALIDARG, nullptr},
      {"name not a string", nullptr, UIA_NamePropertyId, Variant::I4(1), E_INVALIDARG, nullptr},
      {"selection of a box", nullptr, UIA_SelectionItemIsSelectedPropertyId, Variant::Bool(true), S_OK, nullptr},
      {"other property", nullptr, UIA_IsEnabledPropertyId, Variant::Bool(true), E_INVALIDARG, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Ref<IRawElementProviderSimple> found;
    EXPECT_EQ(row->FindItemByProperty(c.start, c.property, c.value, found.out()), c.result);
    EXPECT_EQ(Identity(found.get()), c.found != nullptr ? Identity(Find(c.found)) : nullptr);
  }
}

TEST_F(ControlProviderTest, ComboValueIsTheSelectedItemIndex) {
  Build(
      u"<VBox><Combo name='combo' width='100' height='20'><Item name='i0' text='zero'/>"
      u"<Item name='i1' text='one'/><Item name='i2' text='two'/></Combo></VBox>");
  auto* combo = dynamic_cast<Combo*>(Find(u"combo"));
  Ref<IValueProvider> value = Query<IValueProvider>(combo);
  Ref<ISelectionProvider> selection = Query<ISelectionProvider>(combo);
  SafeArrayPtr selected;
  ASSERT_EQ(selection->GetSelection(&selected), S_OK);
  EXPECT_EQ(selected, nullptr) << "nothing selected";

  host_.sink().Clear();
  EXPECT_EQ(value->SetValue(u"2"), S_OK);
  EXPECT_EQ(combo->GetCurSel(), 2);
  EXPECT_EQ(Events(), (std::vector<std::string>{"40 combo"}));
  EXPECT_EQ(value->SetValue(u"2"), E_INVALIDARG) << "already selected";
  BString text;
  ASSERT_EQ(value->get_Value(&text), S_OK);
  EXPECT_EQ(text, u"two");
  ASSERT_EQ(selection->GetSelection(&selected), S_OK);
  ASSERT_NE(selected, nullptr);
  ASSERT_EQ(selected->unknowns().size(), 1u);
  EXPECT_EQ(Identity(selected->unknowns()[0]), Identity(static_cast<ControlBase*>(combo->GetListItemAt(2))));

  for (const char16_t* bad : {u"9", u"-1", u"x", u"1x", u"", u"99999999999"}) {
    SCOPED_TRACE(vq::text::to_utf8(bad));
    EXPECT_EQ(value->SetValue(bad), E_INVALIDARG);
  }
  EXPECT_EQ(value->SetValue(nullptr), E_INVALIDARG);
  EXPECT_EQ(combo->GetCurSel(), 2);

  bool read_only = true;
  ASSERT_EQ(value->get_IsReadOnly(&read_only), S_OK);
  EXPECT_FALSE(read_only);
  combo->SetEnabled(false);
  EXPECT_EQ(value->SetValue(u"0"), E_INVALIDARG) << "disabled";
  EXPECT_EQ(combo->GetCurSel(), 2);
  ASSERT_EQ(value->get_IsReadOnly(&read_only), S_OK);
  EXPECT_TRUE(read_only);
  ExpandCollapseState state = ExpandCollapseState_Collapsed;
  ASSERT_EQ(Query<IExpandCollapseProvider>(combo)->get_ExpandCollapseState(&state), S_OK);
  EXPECT_EQ(state, ExpandCollapseState_LeafNode);
}

TEST_F(ControlProviderTest, RichEditValueIsItsText) {
  Build(
      u"<VBox><RichEdit name='e' text='abc' width='100' height='20'/>"
      u"<RichEdit name='pw' text='secret' password='1' width='100' height='20'/></VBox>");
  auto* edit = dynamic_cast<RichEdit*>(Find(u"e"));
  Ref<IValueProvider> value = Query<IValueProvider>(edit);
  BString text;
  ASSERT_EQ(value->get_Value(&text), S_OK);
  EXPECT_EQ(text, u"abc");
  ASSERT_EQ(value->SetValue(u"typed by a client"), S_OK);
  EXPECT_EQ(edit->GetTextString(), u"typed by a client");
  bool read_only = true;
  ASSERT_EQ(value->get_IsReadOnly(&read_only), S_OK);
  EXPECT_FALSE(read_only);
  edit->SetReadOnly(true);
  ASSERT_EQ(value->get_IsReadOnly(&read_only), S_OK);
  EXPECT_TRUE(read_only);
  EXPECT_FALSE(Property(edit, UIA_IsPasswordPropertyId).boolVal);

  // A password stays inside the edit.
  ControlBase* password = Find(u"pw");
  EXPECT_TRUE(Property(password, UIA_IsPasswordPropertyId).boolVal);
  EXPECT_EQ(Query<IValueProvider>(password)->get_Value(&text), UIA_E_INVALIDOPERATION);
  EXPECT_FALSE(text.has_value());
}

}  // namespace
}  // namespace zuruva::testing
