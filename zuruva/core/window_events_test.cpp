// How events travel: the application's sink first, the handler lists and
// layout-bound events, the default handling and the parents.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <new>

#include "platform/window/window.h"
#include "zuruva/controls/buttons.h"
#include "zuruva/core/box_base.h"
#include "zuruva/testing/skin_session.h"
#include "zuruva/testing/window_helpers.h"
#include "zuruva_controls.h"

namespace zuruva::testing {
namespace {

using namespace vq::win;
using Lines = std::vector<std::string>;

class WindowEventsTest : public ::testing::Test {
 protected:
  void TearDown() override { CloseAll(); }
  RecordingSink sink_;
};

constexpr const char16_t* kRow =
    u"<Window size='300,60'><HBox name='row'>"
    u"<Button name='b1' text='One' width='100'/><Button name='b2' text='Two' width='100'/>"
    u"<Label name='note' text='-' width='100'/></HBox></Window>";

TEST_F(WindowEventsTest, TheSinkSeesEventsFirstAndCanStopTheControlsOwnHandling) {
  const Hwnd hwnd = OpenWindow(kRow, &sink_);
  auto* row = static_cast<BoxBase*>(WindowOf(hwnd)->FindControl(u"row"));
  Lines bubbled;
  row->bubbled_handlers().Add(EVENT_CLICK, [&](_Msg2* m) {
    bubbled.emplace_back(m->sender_name, m->sender_name + std::char_traits<char16_t>::length(m->sender_name));
    return 1;
  });
  sink_.Bind(u"b1", EVENT_BUTTONDOWN, [](_Msg* msg) { msg->handled = 1; });
  sink_.Bind(u"b2", EVENT_CLICK, [](_Msg* msg) { msg->handled = 1; });
  ClickControl(hwnd, u"b1");
  ClickControl(hwnd, u"b2");
  EXPECT_EQ(sink_.Lines({EVENT_BUTTONDOWN, EVENT_CLICK}), (Lines{"15 b1", "15 b2", "39 b2"}))
      << "a handled press is no press";
  EXPECT_TRUE(bubbled.empty()) << "a handled click does not bubble";
  sink_.Bind(u"b2", EVENT_CLICK, [](_Msg*) {});
  ClickControl(hwnd, u"b2");
  EXPECT_EQ(bubbled, (Lines{"b2"}));
}

TEST_F(WindowEventsTest, TinywinPrefersThePointerBindingAndHasNoWildcard) {
  const Hwnd hwnd = OpenWindow(kRow, &sink_);
  auto* b1 = dynamic_cast<IControl*>(WindowOf(hwnd)->FindControl(u"b1"));
  auto* b2 = dynamic_cast<IControl*>(WindowOf(hwnd)->FindControl(u"b2"));
  Lines ran;
  sink_.Bind(u"b1", EVENT_CLICK, [&](_Msg*) { ran.push_back("name b1"); });
  sink_.BindControl(b1, EVENT_CLICK, [&](_Msg*) { ran.push_back("pointer b1"); });
  sink_.Bind(u"b2", EVENT_CLICK, [&](_Msg*) { ran.push_back("first b2"); });
  sink_.Bind(u"b2", EVENT_CLICK, [&](_Msg*) { ran.push_back("name b2"); });
  sink_.BindControl(b2, EVENT_BUTTONDOWN, [&](_Msg*) { ran.push_back("pointer b2 down"); });
  sink_.Bind(u"b2", EVENT_ALL, [&](_Msg*) { ran.push_back("all b2"); });
  ClickControl(hwnd, u"b1");
  ClickControl(hwnd, u"b2");
  EXPECT_EQ(ran, (Lines{"pointer b1", "pointer b2 down", "name b2"}));
}

// The allocator may put a new control where a bound one was (list items are
// made and freed as rows scroll): the new one must not inherit its bindings.
TEST_F(WindowEventsTest, PointerBindingsEndWithTheirControlEvenWhenItsAddressComesBack) {
  const Hwnd hwnd = OpenWindow(u"<Window size='300,60'><HBox name='row'/></Window>", &sink_);
  auto* row = static_cast<BoxBase*>(WindowOf(hwnd)->FindControl(u"row"));
  row->SetAutoDestroy(false);  // the test owns the storage
  alignas(Button) std::byte place[sizeof(Button)];
  const auto make = [&](const char16_t* name) {
    auto* button = new (place) Button;
    button->SetName(name);
    button->SetText(name);
    button->SetWidth(60);
    row->Add(button);
    Pump();
    return button;
  };
  Lines ran;
  Button* old = make(u"old");
  sink_.BindControl(old, EVENT_CLICK, [&](_Msg*) { ran.push_back("old"); });
  ClickControl(hwnd, u"old");
  row->Remove(old);
  old->~Button();

  Button* reborn = make(u"new");
  ASSERT_EQ(static_cast<void*>(reborn), static_cast<void*>(place));
  sink_.Bind(u"new", EVENT_CLICK, [&](_Msg*) { ran.push_back("new by name"); });
  ClickControl(hwnd, u"new");
  sink_.BindControl(reborn, EVENT_BUTTONDOWN, [&](_Msg*) { ran.push_back("new down"); });
  ClickControl(hwnd, u"new");
  EXPECT_EQ(ran, (Lines{"old", "new by name", "new down", "new by name"}));
  row->Remove(reborn);
  reborn->~Button();
}

TEST_F(WindowEventsTest, LayoutEventsChangeTheirReceiversForEveryTypeAndReceiver) {
  const Hwnd hwnd = OpenWindow(
      u"<Window size='300,60'><HBox>"
      u"<Button name='b' text='B' width='100'>"
      u"<Event type='buttondown buttonup' receiver='l1 l2' attribute='text=\"seen\"'/></Button>"
      u"<Label name='l1' text='-' width='100'/><Label name='l2' text='-' width='100'/></HBox></Window>",
      &sink_);
  Window* window = WindowOf(hwnd);
  auto text = [&](const char16_t* name) {
    return std::u16string(dynamic_cast<ILabel*>(window->FindControl(name))->GetText());
  };
  const Point at = CenterOf(hwnd, u"b");
  MoveTo(at);
  TestDesktop().mouse_down(MouseButton::left, at);
  Pump();
  EXPECT_EQ(text(u"l1"), u"seen");
  EXPECT_EQ(text(u"l2"), u"seen");
  dynamic_cast<ILabel*>(window->FindControl(u"l1"))->SetText(u"-");
  dynamic_cast<ILabel*>(window->FindControl(u"l2"))->SetText(u"-");
  TestDesktop().mouse_up(MouseButton::left, at);
  Pump();
  EXPECT_EQ(text(u"l1"), u"seen");
  EXPECT_EQ(text(u"l2"), u"seen");
}

TEST_F(WindowEventsTest, BubbledEventsBindOnBoxesOnly) {
  SkinErrors errors;
  const Hwnd hwnd = OpenWindow(
      u"<Window size='300,60'><HBox name='row'>"
      u"<BubbledEvent type='mouseenter' receiver='./Note' attribute='text=\"child entered\"'/>"
      u"<Button name='b' text='B' width='100'><BubbledEvent type='buttondown' receiver='note' "
      u"attribute='text=\"wrong\"'/></Button>"
      u"<Label name='note' text='-' width='100'/></HBox></Window>",
      &sink_);
  EXPECT_TRUE(errors.Mentions(u"<BubbledEvent> is not accepted by <Button>"));
  MoveTo(CenterOf(hwnd, u"b"));
  EXPECT_EQ(std::u16string(dynamic_cast<ILabel*>(WindowOf(hwnd)->FindControl(u"note"))->GetText()), u"child entered");
}

TEST_F(WindowEventsTest, ASinkDestroyedBeforeItsWindowHearsNothing) {
  auto sink = std::make_unique<RecordingSink>();
  int clicks = 0;
  sink->Bind(u"b1", EVENT_CLICK, [&](_Msg*) { ++clicks; });
  const Hwnd hwnd = OpenWindow(kRow, sink.get());
  ClickControl(hwnd, u"b1");
  sink.reset();
  ClickControl(hwnd, u"b1");
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(is_window(hwnd));
}

TEST_F(WindowEventsTest, AncestorsStayHotWhileThePointerIsOverAnyOfTheirChildren) {
  const Hwnd hwnd = OpenWindow(kRow, &sink_);
  ControlBase* row = WindowOf(hwnd)->FindControl(u"row");
  MoveTo(CenterOf(hwnd, u"b1"));
  EXPECT_EQ(row->GetState(), kStateHot);
  MoveTo(CenterOf(hwnd, u"b2"));
  EXPECT_EQ(row->GetState(), kStateHot) << "b1's leave does not cool the row";
  EXPECT_EQ(WindowOf(hwnd)->FindControl(u"b1")->GetState(), kStateNormal);
  MoveTo(Point{900, 600});
  EXPECT_EQ(row->GetState(), kStateNormal);
}

TEST_F(WindowEventsTest, DefaultHandlingOfMouseDisabledDisabledAndPointerInput) {
  const Hwnd hwnd = OpenWindow(
      u"<Window size='300,60'><HBox name='row'><Control name='ghost' mouse='0' cursortype='hand' width='100'/>"
      u"<Control name='off' enabled='0' width='100'/><Button name='pen' text='P' width='100'/></HBox></Window>",
      &sink_);
  Window* window = WindowOf(hwnd);
  auto* row = static_cast<BoxBase*>(window->FindControl(u"row"));
  Lines reached;
  for (int code : {EVENT_MOUSEMOVE, EVENT_SCROLLWHEEL, EVENT_SETCURSOR}) {
    row->bubbled_handlers().Add(code, [&reached](_Msg2* m) {
      reached.push_back(std::to_string(m->type));
      return 1;
    });
  }
  ControlBase* ghost = window->FindControl(u"ghost");
  for (int code : {EVENT_MOUSEMOVE, EVENT_SCROLLWHEEL, EVENT_SETCURSOR})
    ghost->SendEvent(code, 0, 0, 0, 5, 5, 0);
  EXPECT_EQ(reached, (Lines{"11", "21"})) << "the cursor is still its own affair";
  EXPECT_EQ(TestDesktop().cursor(), load_cursor(IDC_HAND));

  window->FindControl(u"off")->SendEvent(EVENT_INTERNAL_FOCUSGAINED, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(window->FindControl(u"off")->GetState(), kStateDisabled);
  EXPECT_EQ(row->GetState(), kStateHot) << "the refused focus went on to the parent";

  ControlBase* pen = window->FindControl(u"pen");
  const Rect r = pen->GetPos();
  const Point inside{r.left + 5, r.top + 5};
  pen->SendEvent(EVENT_POINTERDOWN, 0, 0, 0, inside.x, inside.y, 0.5f);
  EXPECT_EQ(pen->GetState(), kStatePushed);
  pen->SendEvent(EVENT_POINTERUP, 0, 0, 0, inside.x, inside.y, 0.5f);
  EXPECT_EQ(pen->GetState(), kStateNormal) << "a pointer up leaves no hover behind";
  EXPECT_EQ(sink_.Lines({EVENT_CLICK}), (Lines{"39 pen"}));
}

}  // namespace
}  // namespace zuruva::testing
