// The provider of a native window on the test desktop: the fragment root
// (points and bounds in screen pixels), the Window and Transform patterns,
// and WM_GETOBJECT with and without the switch.
#include "zuruva/automation/window_provider.h"

#include <gtest/gtest.h>

#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "zuruva/automation/automation_switch.h"
#include "zuruva/automation/control_provider.h"
#include "zuruva/core/control_base.h"
#include "zuruva/testing/window_helpers.h"

namespace zuruva::testing {
namespace {

using namespace vq::win;

// Records the code of WM_CLOSE on its way to the window.
class ClosingSink : public RecordingSink {
 public:
  LResult HandleMessage(uint32_t message, WParam wparam, LParam lparam, bool& handled) override {
    if (message == WM_CLOSE)
      close_codes.push_back(static_cast<int>(wparam));
    return RecordingSink::HandleMessage(message, wparam, lparam, handled);
  }
  std::vector<int> close_codes;
};

// A host standing in for the system's automation service.
class FakeHost : public IUiaHost {
 public:
  LResult ReturnRawElementProvider(Hwnd hwnd, WParam wparam, LParam lparam,
                                   IRawElementProviderSimple* provider) override {
    calls.push_back({hwnd, wparam, lparam, provider});
    return 0x1234;
  }
  HRESULT HostProviderFromHwnd(Hwnd hwnd, IRawElementProviderSimple** out) override {
    asked_for = hwnd;
    *out = nullptr;
    return S_OK;
  }
  struct Call {
    Hwnd hwnd;
    WParam wparam;
    LParam lparam;
    IRawElementProviderSimple* provider;
  };
  std::vector<Call> calls;
  Hwnd asked_for;
};

class WindowProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hwnd_ = OpenWindow(
        u"<Window size='300,200' caption='0,0,0,30'><VBox name='root' bkcolor='tc_white' "
        u"padding='10,10,10,10'><Button name='ok' width='60' height='20'/>"
        u"<Label name='text' text='x' width='60' height='20'/></VBox></Window>",
        &sink_);
    ASSERT_TRUE(hwnd_);
    set_window_pos(hwnd_, Hwnd{}, 100, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Pump();
    window_ = WindowOf(hwnd_);
    provider_ = dynamic_cast<window_provider*>(window_->GetAccessibleProvider());
    ASSERT_NE(provider_, nullptr);
  }
  void TearDown() override {
    SetUiaHost(nullptr);
    SetUiAutomationSwitchForTesting(std::nullopt);
    CloseAll();
  }
  IUnknown* ProviderOf(const char16_t* name) {
    IRawElementProviderSimple* p = window_->FindControl(name)->GetAccessibleProvider();
    return static_cast<IUnknown*>(p);
  }
  static IUnknown* Identity(IUnknown* object) {
    if (object == nullptr)
      return nullptr;
    IUnknown* unknown = nullptr;
    object->QueryInterface(Iid::IUnknown, reinterpret_cast<void**>(&unknown));
    unknown->Release();
    object->Release();  // the reference the caller was given
    return unknown;
  }

  ClosingSink sink_;
  Hwnd hwnd_;
  Window* window_ = nullptr;
  window_provider* provider_ = nullptr;
};

TEST_F(WindowProviderTest, IsTheFragmentRootOverTheTree) {
  Variant value;
  ASSERT_EQ(provider_->GetPropertyValue(UIA_ControlTypePropertyId, &value), S_OK);
  EXPECT_EQ(value.lVal, UIA_WindowControlTypeId);
  ASSERT_EQ(provider_->GetPropertyValue(UIA_IsKeyboardFocusablePropertyId, &value), S_OK);
  EXPECT_TRUE(value.boolVal);
  ASSERT_EQ(provider_->GetPropertyValue(UIA_ProviderDescriptionPropertyId, &value), S_OK);
  EXPECT_EQ(value.bstrVal, u"window_provider");
  ASSERT_EQ(provider_->GetPropertyValue(UIA_NamePropertyId, &value), S_OK);
  EXPECT_EQ(value.vt, VT_EMPTY);

  SafeArrayPtr id;
  ASSERT_EQ(provider_->GetRuntimeId(&id), S_OK);
  EXPECT_EQ(id->ints(), (std::vector<int32_t>{3, 0}));
  IRawElementProviderFragmentRoot* root = nullptr;
  ASSERT_EQ(provider_->get_FragmentRoot(&root), S_OK);
  EXPECT_EQ(Identity(root), static_cast<IUnknown*>(static_cast<IRawElementProviderSimple*>(provider_)));
  IRawElementProviderFragment* child = nullptr;
  ASSERT_EQ(provider_->Navigate(NavigateDirection_FirstChild, &child), S_OK);
  EXPECT_EQ(Identity(child), ProviderOf(u"root"));
  ASSERT_EQ(provider_->Navigate(NavigateDirection_LastChild, &child), S_OK);
  EXPECT_EQ(child, nullptr);

  for (const PATTERNID pattern : {UIA_WindowPatternId, UIA_TransformPatternId, UIA_ValuePatternId}) {
    IUnknown* object = nullptr;
    ASSERT_EQ(provider_->GetPatternProvider(pattern, &object), S_OK);
    EXPECT_EQ(object != nullptr, pattern != UIA_ValuePatternId) << pattern;
    if (object != nullptr)
      object->Release();
  }
  int32_t options = 0;
  ASSERT_EQ(provider_->get_ProviderOptions(&options), S_OK);
  EXPECT_EQ(options & ProviderOptions_UseClientCoordinates, 0) << "screen coordinates";
}

TEST_F(WindowProviderTest, PointsAndBoundsAreScreenPixels) {
  UiaRect bounds;
  ASSERT_EQ(provider_->get_BoundingRectangle(&bounds), S_OK);
  EXPECT_EQ(bounds, (UiaRect{102, 52, 296, 196})) << "the client area less 2 pixels a side";

  IRawElementProviderFragment* ok = nullptr;
  QueryAs(window_->FindControl(u"ok")->GetAccessibleProvider(), &ok);
  ASSERT_EQ(ok->get_BoundingRectangle(&bounds), S_OK);
  ok->Release();
  EXPECT_EQ(bounds, (UiaRect{110, 60, 60, 20}));

  const struct {
    double x, y;
    const char16_t* found;
  } points[] = {
      {110.0, 60.0, u"ok"},   {169.9, 79.9, u"ok"},  // truncated
      {140.0, 90.0, u"text"}, {300.0, 200.0, u"root"}, {10.0, 10.0, nullptr},
  };
  for (const auto& p : points) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    IRawElementProviderFragment* found = nullptr;
    ASSERT_EQ(provider_->ElementProviderFromPoint(p.x, p.y, &found), S_OK);
    EXPECT_EQ(Identity(found), p.found != nullptr ? ProviderOf(p.found) : nullptr);
  }
}

TEST_F(WindowProviderTest, FocusIsTheWindowsFocusControl) {
  IRawElementProviderFragment* focus = nullptr;
  ASSERT_EQ(provider_->GetFocus(&focus), S_OK);
  EXPECT_EQ(focus, nullptr);
  window_->SetFocusControl(window_->FindControl(u"ok"));
  ASSERT_EQ(provider_->GetFocus(&focus), S_OK);
  EXPECT_EQ(Identity(focus), ProviderOf(u"ok"));
}

TEST_F(WindowProviderTest, WindowPatternDrivesTheNativeWindow) {
  bool flag = true;
  ASSERT_EQ(provider_->get_CanMaximize(&flag), S_OK);
  EXPECT_FALSE(flag);
  set_window_long_ptr(hwnd_, GWL_STYLE, get_window_long_ptr(hwnd_, GWL_STYLE) | WS_MAXIMIZEBOX | WS_MINIMIZEBOX);
  set_window_long_ptr(hwnd_, GWL_EXSTYLE, get_window_long_ptr(hwnd_, GWL_EXSTYLE) | WS_EX_TOPMOST);
  for (auto getter :
       {&window_provider::get_CanMaximize, &window_provider::get_CanMinimize, &window_provider::get_IsTopmost}) {
    flag = false;
    ASSERT_EQ((provider_->*getter)(&flag), S_OK);
    EXPECT_TRUE(flag);
  }
  ASSERT_EQ(provider_->get_IsModal(&flag), S_OK);
  EXPECT_FALSE(flag);

  const struct {
    WindowVisualState asked;
    bool iconic, zoomed;
  } states[] = {
      {WindowVisualState_Maximized, false, true},
      {WindowVisualState_Normal, false, false},
      {WindowVisualState_Minimized, true, false},
      {WindowVisualState_Normal, false, false},
  };
  for (const auto& s : states) {
    SCOPED_TRACE(s.asked);
    ASSERT_EQ(provider_->SetVisualState(s.asked), S_OK);
    Pump();
    EXPECT_EQ(is_iconic(hwnd_), s.iconic);
    EXPECT_EQ(is_zoomed(hwnd_), s.zoomed);
    WindowVisualState now = WindowVisualState_Normal;
    ASSERT_EQ(provider_->get_WindowVisualState(&now), S_OK);
    EXPECT_EQ(now, s.asked);
  }
  EXPECT_EQ(provider_->SetVisualState(static_cast<WindowVisualState>(7)), E_INVALIDARG);
  ASSERT_EQ(provider_->WaitForInputIdle(0, &flag), S_OK);
  EXPECT_TRUE(flag);
  WindowInteractionState interaction = static_cast<WindowInteractionState>(5);
  ASSERT_EQ(provider_->get_WindowInteractionState(&interaction), S_OK);
  EXPECT_EQ(interaction, WindowInteractionState_Running);
}

TEST_F(WindowProviderTest, TransformPatternMovesAndSizes) {
  bool flag = false;
  ASSERT_EQ(provider_->get_CanMove(&flag), S_OK);
  EXPECT_TRUE(flag) << "it has a caption band";
  ASSERT_EQ(provider_->get_CanResize(&flag), S_OK);
  EXPECT_FALSE(flag) << "no size box";
  window_->SetSizeBox(Rect{0, 0, 0, 4});
  ASSERT_EQ(provider_->get_CanResize(&flag), S_OK);
  EXPECT_TRUE(flag);
  ASSERT_EQ(provider_->get_CanRotate(&flag), S_OK);
  EXPECT_FALSE(flag);
  EXPECT_EQ(provider_->Rotate(90), UIA_E_INVALIDOPERATION);

  ASSERT_EQ(provider_->Move(40.7, 30.2), S_OK);
  ASSERT_EQ(provider_->Resize(250, 120), S_OK);
  Pump();
  Rect r;
  get_window_rect(hwnd_, &r);
  EXPECT_EQ(r, (Rect{40, 30, 290, 150}));
  ASSERT_EQ(provider_->Resize(1e12, 120), S_OK) << "out of range is no failure";
  Pump();
  EXPECT_TRUE(is_window(hwnd_));
}

TEST_F(WindowProviderTest, CloseClosesForAClientAndLeavesTheProviderWithoutOwner) {
  provider_->AddRef();  // a client's reference
  ASSERT_EQ(provider_->Close(), S_OK);
  Pump();
  EXPECT_EQ(sink_.close_codes, (std::vector<int>{8}));
  EXPECT_FALSE(is_window(hwnd_));
  UiaRect bounds;
  IRawElementProviderFragment* found = nullptr;
  bool flag = false;
  Variant value;
  EXPECT_EQ(provider_->get_BoundingRectangle(&bounds), UIA_E_ELEMENTNOTAVAILABLE);
  EXPECT_EQ(provider_->ElementProviderFromPoint(1, 1, &found), UIA_E_ELEMENTNOTAVAILABLE);
  EXPECT_EQ(provider_->GetFocus(&found), UIA_E_ELEMENTNOTAVAILABLE);
  EXPECT_EQ(provider_->GetPropertyValue(UIA_ControlTypePropertyId, &value), UIA_E_ELEMENTNOTAVAILABLE);
  EXPECT_EQ(provider_->Close(), UIA_E_ELEMENTNOTAVAILABLE);
  EXPECT_EQ(provider_->get_CanMove(&flag), UIA_E_ELEMENTNOTAVAILABLE);
  EXPECT_EQ(provider_->Move(0, 0), UIA_E_ELEMENTNOTAVAILABLE);
  const int live = LiveProviders();
  provider_->Release();
  EXPECT_EQ(LiveProviders(), live - 1);
}

TEST_F(WindowProviderTest, RootObjectRequestsGoToTheHostOnlyWithTheSwitchOn) {
  FakeHost host;
  SetUiaHost(&host);
  const LParam root = UiaRootObjectId;

  SetUiAutomationSwitchForTesting(false);
  EXPECT_EQ(send_message(hwnd_, WM_GETOBJECT, 0, root), 0);
  EXPECT_TRUE(host.calls.empty());

  SetUiAutomationSwitchForTesting(true);
  EXPECT_EQ(send_message(hwnd_, WM_GETOBJECT, 5, -4), 0) << "not the root object";
  EXPECT_EQ(send_message(hwnd_, WM_GETOBJECT, 5, root), 0x1234);
  ASSERT_EQ(host.calls.size(), 1u);
  EXPECT_EQ(host.calls[0].hwnd, hwnd_);
  EXPECT_EQ(host.calls[0].wparam, 5u);
  EXPECT_EQ(host.calls[0].lparam, root);
  EXPECT_EQ(host.calls[0].provider, window_->GetAccessibleProvider());

  IRawElementProviderSimple* host_provider = nullptr;
  EXPECT_EQ(provider_->get_HostRawElementProvider(&host_provider), S_OK);
  EXPECT_EQ(host.asked_for, hwnd_);

  SetUiaHost(nullptr);
  EXPECT_EQ(static_cast<HRESULT>(send_message(hwnd_, WM_GETOBJECT, 0, root)), E_NOTIMPL);
  EXPECT_EQ(provider_->get_HostRawElementProvider(&host_provider), E_NOTIMPL);
}

TEST(ComboProviderWindowTest, ExpandOpensTheDropDownAndCollapseClosesIt) {
  RecordingSink sink;
  const Hwnd hwnd = OpenWindow(
      u"<Window size='200,200'><VBox><Combo name='combo' width='100' height='20' "
      u"dropbox='bkcolor=\"tc_white\"'><Item text='a' height='20'/></Combo></VBox></Window>",
      &sink);
  ASSERT_TRUE(hwnd);
  IExpandCollapseProvider* combo = nullptr;
  ASSERT_EQ(QueryAs(WindowOf(hwnd)->FindControl(u"combo")->GetAccessibleProvider(), &combo), S_OK);
  ExpandCollapseState state = ExpandCollapseState_LeafNode;
  ASSERT_EQ(combo->get_ExpandCollapseState(&state), S_OK);
  EXPECT_EQ(state, ExpandCollapseState_Collapsed);
  ASSERT_EQ(combo->Expand(), S_OK);
  Pump();
  ASSERT_EQ(combo->get_ExpandCollapseState(&state), S_OK);
  EXPECT_EQ(state, ExpandCollapseState_Expanded);
  ASSERT_EQ(combo->Collapse(), S_OK);
  Pump();
  ASSERT_EQ(combo->get_ExpandCollapseState(&state), S_OK);
  EXPECT_EQ(state, ExpandCollapseState_Collapsed);
  combo->Release();
  CloseAll();
}

// Without the switch nothing asks for a provider, so none is made.
TEST(WindowProviderSwitchTest, NoProviderIsMadeWithoutTheSwitch) {
  SetUiAutomationSwitchForTesting(false);
  RecordingSink sink;
  const int before = LiveProviders();
  const Hwnd hwnd = OpenWindow(u"<Window size='100,100'><VBox><Button name='b'/></VBox></Window>", &sink);
  ASSERT_TRUE(hwnd);
  send_message(hwnd, WM_GETOBJECT, 0, UiaRootObjectId);
  EXPECT_EQ(LiveProviders(), before);
  CloseAll();
  SetUiAutomationSwitchForTesting(std::nullopt);
}

}  // namespace
}  // namespace zuruva::testing
