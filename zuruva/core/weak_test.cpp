#include "zuruva/core/weak.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zuruva {
namespace {

struct Widget : WeakBase {
  int Click(int* msg) { return *msg + offset; }
  bool Select(const std::string& name, int* msg) { return name == "yes" && *msg > 0; }
  void Tick() { ++ticks; }
  int offset = 10;
  int ticks = 0;
};

TEST(WeakTest, ReferencesExpireWhenTheObjectResetsOrDies) {
  auto widget = std::make_unique<Widget>();
  WeakRef first = widget->GetWeakRef();
  EXPECT_EQ(first.use_count(), 1);
  EXPECT_EQ(widget->GetWeakRef().lock(), first.lock()) << "one block while it lives";
  widget->Reset();
  EXPECT_TRUE(first.expired());
  WeakRef second = widget->GetWeakRef();
  EXPECT_FALSE(second.expired()) << "a fresh block after Reset";
  widget.reset();
  EXPECT_TRUE(second.expired());
}

TEST(WeakTest, CallbacksRunWhileTheObjectLivesAndGiveZeroAfterwards) {
  auto widget = std::make_unique<Widget>();
  auto click = MakeWeakCallback<int(int*)>(&Widget::Click, widget.get());
  auto select = MakeWeakCallback<int(int*)>(&Widget::Select, widget.get(), std::string("yes"));
  auto tick = MakeWeakCallback<void()>(&Widget::Tick, widget.get());
  EXPECT_EQ(widget->GetWeakRef().use_count(), 1) << "callbacks hold no strong reference";
  int msg = 5;
  EXPECT_EQ(click(&msg), 15);
  EXPECT_EQ(select(&msg), 1) << "true becomes 1";
  tick();
  EXPECT_EQ(widget->ticks, 1);
  auto copy = click;
  widget.reset();
  EXPECT_EQ(click(&msg), 0);
  EXPECT_EQ(copy(&msg), 0);
  EXPECT_EQ(select(&msg), 0);
  tick();  // nothing runs
  EXPECT_TRUE(copy.Expired());
}

TEST(WeakTest, AWeakFinalTokenLivesApartFromItsOwner) {
  Widget widget;
  WeakFinal animation;
  WeakRef owner_ref = widget.GetWeakRef();
  WeakRef animation_ref = animation.GetWeakRef();
  animation.Reset();
  EXPECT_TRUE(animation_ref.expired());
  EXPECT_FALSE(owner_ref.expired());
}

}  // namespace
}  // namespace zuruva
