#include "yybase/memory/ref_ptr.h"

#include <gtest/gtest.h>

#include "yybase/functional/bind.h"
#include "yybase/memory/observer_ptr.h"

namespace YY::Base::Memory {
namespace {

class Probe : public RefValue {
 public:
  explicit Probe(int* destroyed) : destroyed_(destroyed) {}
  ~Probe() override { ++*destroyed_; }
  int Add(int a, int b) {
    ++calls;
    return a + b;
  }
  int calls = 0;

 private:
  int* destroyed_;
};

TEST(RefValue, LastStrongReleaseDestroysButWeakKeepsTheMemory) {
  int destroyed = 0;
  RefPtr<Probe> strong = MakeRefPtr<Probe>(&destroyed);
  EXPECT_EQ(strong->GetStrongCount(), 1);
  EXPECT_EQ(strong->GetWeakCount(), 1) << "all strong references together hold one weak count";
  WeakPtr<Probe> weak(strong);
  EXPECT_EQ(strong->GetWeakCount(), 2);
  {
    RefPtr<Probe> locked = weak.Lock();
    ASSERT_TRUE(locked);
    EXPECT_EQ(strong->GetStrongCount(), 2);
  }
  strong.Reset();
  EXPECT_EQ(destroyed, 1);
  // The destructor ran, the counts are still there to be read (ASan would
  // report a use after free otherwise).
  EXPECT_FALSE(weak.Lock());
  WeakPtr<Probe> copy = weak;
  EXPECT_FALSE(copy.Lock());
  EXPECT_EQ(destroyed, 1);
}

TEST(RefValue, TryAddRefFailsOnceTheStrongCountReachedZero) {
  int destroyed = 0;
  RefPtr<Probe> strong = MakeRefPtr<Probe>(&destroyed);
  WeakPtr<Probe> weak(strong);
  Probe* raw = strong.Get();
  EXPECT_TRUE(RefValue::TryAddRef(raw));
  raw->Release();
  strong.Reset();
  EXPECT_FALSE(RefValue::TryAddRef(weak.GetUnsafe()));
}

TEST(Bind, CallsTheMemberWithBoundArgumentsFirst) {
  int destroyed = 0;
  RefPtr<Probe> probe = MakeRefPtr<Probe>(&destroyed);
  auto add = Functional::Bind(&Probe::Add, WeakPtr<Probe>(probe), 40);
  EXPECT_EQ(add(2), 42);
  std::function<int(int)> stored = add;  // copyable into a task body
  EXPECT_EQ(stored(1), 41);
  EXPECT_EQ(probe->calls, 2);
}

TEST(Bind, AnExpiredObjectThrowsCanceledAndIsNeverCalled) {
  int destroyed = 0;
  RefPtr<Probe> probe = MakeRefPtr<Probe>(&destroyed);
  auto add = Functional::Bind(&Probe::Add, WeakPtr<Probe>(probe), 1, 2);
  probe.Reset();
  try {
    add();
    FAIL() << "no exception";
  } catch (const OperationCanceledException& e) {
    EXPECT_EQ(e.GetErrorCode(), static_cast<HRESULT>(0x800704C7));
    EXPECT_EQ(e.GetErrorMessage(), u"Call Failed: WeakPtr is expired.");
    EXPECT_STREQ(e.what(), "Call Failed: WeakPtr is expired.");
  }
}

class PageWindow : public ObserverPtrFactory<PageWindow> {};

TEST(ObserverPtr, ReadsEmptyOnceTheObjectIsDestroyed) {
  ObserverPtr<PageWindow> observer;
  {
    PageWindow window;
    observer = window.GetObserverPtr();
    EXPECT_EQ(observer.Get(), &window);
    EXPECT_EQ(window.GetObserverPtr().Get(), &window);
  }
  EXPECT_EQ(observer.Get(), nullptr);
  EXPECT_FALSE(ObserverPtr<PageWindow>());
}

}  // namespace
}  // namespace YY::Base::Memory
