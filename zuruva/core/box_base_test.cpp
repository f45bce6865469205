#include "zuruva/core/box_base.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zuruva/controls/basic_controls.h"
#include "zuruva/controls/list_item.h"
#include "zuruva/core/layout.h"
#include "zuruva/testing/skin_session.h"

namespace zuruva {
namespace {

using testing::NewWindow;

// Whether a control still exists, seen through its liveness block.
struct Alive {
  WeakRef ref;
  explicit Alive(ControlBase* control) : ref(control->GetWeakRef()) {}
  bool operator()() const { return !ref.expired(); }
};

ControlBase* Named(const char16_t* name) {
  auto* c = new ControlBase();
  c->SetAttribute(u"name", name);
  return c;
}

TEST(BoxBaseTest, AddAtAcceptsIndexesUpToTheCount) {
  BoxBase box;
  ControlBase* a = new ControlBase();
  ControlBase* b = new ControlBase();
  ASSERT_TRUE(box.Add(a));
  EXPECT_TRUE(box.AddAt(b, 0));
  EXPECT_EQ(box.children(), (std::vector<ControlBase*>{b, a}));
  auto c = std::make_unique<ControlBase>();
  EXPECT_FALSE(box.AddAt(c.get(), 3)) << "past the count";
  EXPECT_FALSE(box.AddAt(c.get(), -1));
  EXPECT_FALSE(box.AddAt(nullptr, 0));
  EXPECT_TRUE(box.AddAt(c.get(), box.GetCount())) << "the count itself appends";
  EXPECT_EQ(box.GetItemAt(2), c.release());
  EXPECT_EQ(box.GetItemAt(-1), nullptr);
  EXPECT_EQ(box.GetItemAt(3), nullptr);
}

TEST(BoxBaseTest, AChildIsHeldOnceAndNeverInsideItself) {
  BoxBase outer;
  auto* inner = new BoxBase();
  ASSERT_TRUE(outer.Add(inner));
  EXPECT_FALSE(outer.Add(inner)) << "held twice it would be deleted twice";
  EXPECT_FALSE(inner->Add(&outer)) << "a box inside its own child";
  EXPECT_FALSE(inner->Add(inner));
  EXPECT_EQ(outer.GetCount(), 1);
  EXPECT_EQ(inner->GetParent(), &outer) << "a detached tree knows its parents";
}

TEST(BoxBaseTest, SetItemIndexCountsPositionsAfterTheRemoval) {
  BoxBase box;
  ControlBase* a = new ControlBase();
  ControlBase* b = new ControlBase();
  ControlBase* c = new ControlBase();
  for (ControlBase* child : {a, b, c})
    box.Add(child);
  EXPECT_FALSE(box.SetItemIndex(a, box.GetCount())) << "the count is no index";
  EXPECT_TRUE(box.SetItemIndex(a, 2));
  EXPECT_EQ(box.children(), (std::vector<ControlBase*>{b, c, a}));
  ControlBase stranger;
  EXPECT_FALSE(box.SetItemIndex(&stranger, 0));
}

TEST(BoxBaseTest, AChildOfAHiddenBoxIsHiddenUntilTheBoxShows) {
  BoxBase box;
  box.SetVisible(false);
  auto* child = new ControlBase();
  box.Add(child);
  EXPECT_FALSE(child->IsVisible());
  box.SetVisible(true);
  EXPECT_TRUE(child->IsVisible());
}

TEST(BoxBaseTest, EnablingReachesEveryChild) {
  BoxBase box;
  auto* child = new ControlBase();
  box.Add(child);
  box.SetEnabled(false);
  EXPECT_FALSE(child->IsEnabled());
  EXPECT_EQ(child->GetState(), kStateDisabled);
  box.SetEnabled(true);
  EXPECT_EQ(child->GetState(), kStateNormal);
}

TEST(BoxBaseTest, RemovedChildrenGoThroughTheWindowsCleanup) {
  auto window = NewWindow();
  auto* root = new BoxBase();
  ControlBase* delayed = Named(u"delayed");
  ControlBase* kept = Named(u"kept");
  root->Add(delayed);
  root->Add(kept);
  window->AttachRoot(root);
  ASSERT_EQ(window->FindControl(u"delayed"), delayed);
  const Alive delayed_alive(delayed);
  EXPECT_TRUE(root->Remove(delayed));
  EXPECT_TRUE(delayed_alive()) << "deleted only when the cleanup runs";
  EXPECT_EQ(window->FindControl(u"delayed"), nullptr) << "the name index lets go at once";
  window->RunDelayedCleanup();
  EXPECT_FALSE(delayed_alive());
  root->SetAutoDestroy(false);
  EXPECT_TRUE(root->Remove(kept));
  window->RunDelayedCleanup();
  EXPECT_EQ(kept->GetParent(), root) << "without auto-destroy the caller keeps it";
  delete kept;
  EXPECT_FALSE(root->Remove(kept));
}

TEST(BoxBaseTest, AChildRemovedInItsOwnHandlerLivesUntilTheCleanup) {
  auto window = NewWindow();
  auto* root = new BoxBase();
  ControlBase* child = Named(u"child");
  root->Add(child);
  window->AttachRoot(root);
  int after = 0;
  child->internal_handlers().Add(EVENT_CLICK, [root, child](_Msg2*) {
    root->Remove(child);
    return 1;
  });
  root->bubbled_handlers().Add(EVENT_CLICK, [&after](_Msg2*) {
    ++after;
    return 1;
  });
  const Alive alive(child);
  window->SendNotify(child, EVENT_CLICK, 0, 0);
  EXPECT_TRUE(alive());
  EXPECT_EQ(after, 0) << "a removed child's event no longer reaches its old box";
  window->RunDelayedCleanup();
  EXPECT_FALSE(alive());
}

TEST(BoxBaseTest, DestroyingABoxDeletesItsChildrenAtOnce) {
  auto window = NewWindow();
  auto* root = new BoxBase();
  auto* inner = new BoxBase();
  ControlBase* leaf = Named(u"leaf");
  inner->Add(leaf);
  root->Add(inner);
  window->AttachRoot(root);
  const Alive leaf_alive(leaf);
  const Alive inner_alive(inner);
  window.reset();
  EXPECT_FALSE(inner_alive());
  EXPECT_FALSE(leaf_alive()) << "not queued for a cleanup that never comes";
}

TEST(BoxBaseTest, RelativeReceiversAreFoundInsideTheBoxIgnoringCase) {
  auto window = NewWindow();
  auto* root = new BoxBase();
  auto* panel = new BoxBase();
  ControlBase* target = Named(u"Target");
  panel->Add(target);
  root->Add(panel);
  window->AttachRoot(root);
  struct Case {
    const char* name;
    const char16_t* receiver;
    const char16_t* width;
    int expected;
  } cases[] = {{"forward slash", u"./target", u"11", 11},
               {"backslash, other case", u".\\TARGET", u"12", 12},
               {"no match still succeeds", u"./nobody", u"13", 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(panel->ApplyToReceivers(c.receiver, u"width=\"" + std::u16string(c.width) + u"\"", nullptr), 1);
    EXPECT_EQ(target->GetWidth(), c.expected);
  }
}

// A box's handler groups: internal, then layout "Event" bindings, then
// bubbled ones; in each, the "all" list has the last word.
TEST(BoxBaseTest, TheAllListDecidesEachGroup) {
  struct Case {
    const char* name;
    int code_result;
    int all_result;
    bool reaches_bubbled;
  } cases[] = {
      {"both go on", 1, 1, true},
      {"all overrides a stop", 0, 1, true},
      {"all stops", 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto window = NewWindow();
    auto* root = new BoxBase();
    window->AttachRoot(root);
    root->internal_handlers().Add(EVENT_CLICK, [&c](_Msg2*) { return c.code_result; });
    root->internal_handlers().Add(EVENT_ALL, [&c](_Msg2*) { return c.all_result; });
    bool bubbled = false;
    root->bubbled_handlers().Add(EVENT_CLICK, [&bubbled](_Msg2*) {
      bubbled = true;
      return 1;
    });
    window->SendNotify(root, EVENT_CLICK, 0, 0);
    EXPECT_EQ(bubbled, c.reaches_bubbled);
  }
}

TEST(BoxBaseTest, BubbledHandlersSeeTheBoxsOwnEventsAndItsChildrens) {
  auto window = NewWindow();
  auto* root = new BoxBase();
  auto* child = new ControlBase();
  root->Add(child);
  window->AttachRoot(root);
  std::vector<ControlBase*> senders;
  root->bubbled_handlers().Add(EVENT_ALL, [&senders](_Msg2* msg) {
    senders.push_back(msg->sender_control);
    return 1;
  });
  window->SendNotify(root, 1000, 0, 0);
  window->SendNotify(child, 1001, 0, 0);
  EXPECT_EQ(senders, (std::vector<ControlBase*>{root, child}));
}

TEST(BoxBaseTest, HitTestsFindTheTopmostChildInsideTheContent) {
  BoxBase box;
  box.SetAttribute(u"padding", u"10,10,10,10");
  auto* under = new ControlBase();
  auto* over = new ControlBase();
  auto* floating = new ControlBase();
  floating->SetAttribute(u"float", u"1");
  for (ControlBase* c : {under, over, floating})
    box.Add(c);
  box.SetPos(Rect{0, 0, 100, 100});
  under->SetPos(Rect{0, 0, 50, 50});
  over->SetPos(Rect{0, 0, 50, 50});
  floating->SetPos(Rect{60, 0, 100, 40});
  auto any = [](ControlBase* c, void*) -> ControlBase* { return c; };
  auto at = [&](Point p, uint32_t flags) { return box.FindControl(any, &p, kFindHitTest | flags, Point{}); };
  EXPECT_EQ(at(Point{20, 20}, kFindTopFirst), over) << "the last child lies on top";
  EXPECT_EQ(at(Point{20, 20}, 0), under);
  EXPECT_EQ(at(Point{5, 5}, 0), &box) << "children in the padding are not hit";
  EXPECT_EQ(at(Point{70, 5}, 0), floating) << "unless they float";
  EXPECT_EQ(at(Point{150, 5}, 0), nullptr);
  box.SetAttribute(u"mousechild", u"0");
  EXPECT_EQ(at(Point{20, 20}, kFindTopFirst), &box);
}

TEST(BoxBaseTest, FindSelectableLooksOnlyAtEnabledVisibleItems) {
  BoxBase box;
  for (int i = 0; i < 8; ++i) {
    box.Add(new ListContainerElement());
    box.GetItemAt(i)->SetEnabled(i == 7);
  }
  box.Add(new ControlBase());  // not an item
  box.GetItemAt(3)->SetEnabled(true);
  EXPECT_EQ(box.FindSelectable(5, false), 3);
  EXPECT_EQ(box.FindSelectable(5, true), 7);
  box.GetItemAt(3)->SetEnabled(false);
  EXPECT_EQ(box.FindSelectable(5, false), 7) << "none back from 5: the first going forward";
  EXPECT_EQ(box.FindSelectable(99, true), -1) << "the index is clamped to the last child";
  BoxBase empty;
  EXPECT_EQ(empty.FindSelectable(0, true), -1);
}

TEST(BoxBaseTest, AnAutomaticBoxMeasuresItsChildren) {
  BoxBase box;
  box.SetLayout(std::make_unique<VLayout>(&box));
  for (const auto& [name, value] :
       {std::pair{u"width", u"auto"}, {u"height", u"auto"}, {u"maxheight", u"25"}, {u"padding", u"1,1,1,1"}})
    box.SetAttribute(name, value);
  for (int h : {10, 20}) {
    auto* child = new ControlBase();
    child->SetWidth(30, false);
    child->SetHeight(h, false);
    box.Add(child);
  }
  EXPECT_EQ(box.EstimateSize(Size{500, 500}), (Size{32, 32}));
  EXPECT_FALSE(box.IsEstimatePending());
  box.GetItemAt(0)->SetHeight(40, true);
  EXPECT_TRUE(box.IsEstimatePending());
  EXPECT_EQ(box.EstimateSize(Size{500, 500}), (Size{32, 62}));
}

}  // namespace
}  // namespace zuruva
