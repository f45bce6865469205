#include "yybase/strings/string_base.h"

#include <gtest/gtest.h>

#include <climits>

#include "yybase/base/exception.h"

namespace YY::Base::Strings {
namespace {

int32_t refs(const StringW& s) { return s.GetData()->refs.load(); }

// Runs `f` and returns the message of the E_UNEXPECTED it must throw.
template <class F>
std::u16string unexpected_message(F f) {
  try {
    f();
  } catch (const Exception& e) {
    EXPECT_EQ(e.GetErrorCode(), E_UNEXPECTED);
    return e.GetErrorMessage();
  }
  ADD_FAILURE() << "no exception";
  return u"";
}

class NoMemory {
 public:
  NoMemory() { SetStringAllocationLimitForTesting(0); }
  ~NoMemory() { SetStringAllocationLimitForTesting(SIZE_MAX); }
};

TEST(StringBase, HeaderLayoutAndCodePageWords) {
  StringA narrow("abc");
  StringW wide(u"abc");
  EXPECT_EQ(narrow.GetData()->code_page, 0xFDE90000u);
  EXPECT_EQ(wide.GetData()->code_page, 0u);
  EXPECT_EQ(reinterpret_cast<const char*>(narrow.GetString()) - reinterpret_cast<const char*>(narrow.GetData()), 24);
  EXPECT_EQ(narrow.GetString()[3], '\0');
  EXPECT_EQ(StringW().GetData(), StringW::GetEmptyData()) << "one shared empty header";
  EXPECT_EQ(StringW::GetEmptyData()->refs.load(), INT_MAX);
  EXPECT_EQ(StringW(u"").GetData(), StringW::GetEmptyData());
}

TEST(StringBase, CapacitiesFillWholeBlocksOfSixteen) {
  struct Case {
    const char* name;
    size_t length;
    size_t capacity;
  } cases[] = {
      {"one character", 1, 15}, {"fifteen fill a block", 15, 15}, {"sixteen need a second block", 16, 31},
      {"thirty-one", 31, 31},   {"thirty-two", 32, 47},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string text(c.length, u'x');
    EXPECT_EQ(StringW(text.c_str()).GetCapacity(), c.capacity);
  }
}

TEST(StringBase, GrowingAnUnsharedBufferAddsHalfOrWhatIsAsked) {
  struct Case {
    const char* name;
    size_t initial;
    size_t lock;
    size_t capacity;
  } cases[] = {
      {"by half: 15 + 7 = 22 rounds to 31", 1, 16, 31},
      {"by the request: 100 + 1 rounds to 111", 1, 100, 111},
      {"47 + 23 = 70 rounds to 79", 40, 48, 79},
      {"room enough: no growth", 20, 31, 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StringW s(std::u16string(c.initial, u'y').c_str());
    char16_t* p = s.LockBuffer(c.lock);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(s.GetCapacity(), c.capacity);
    EXPECT_EQ(std::u16string(p, c.initial), std::u16string(c.initial, u'y')) << "old contents kept";
    s.UnlockBuffer(c.initial);
  }
}

TEST(StringBase, LockingASharedBufferLeavesTheCopyUnchanged) {
  StringW original(u"shared");
  StringW copy = original;
  EXPECT_EQ(copy.GetString(), original.GetString());
  EXPECT_EQ(refs(original), 2);
  char16_t* p = copy.LockBuffer(6);
  ASSERT_NE(p, nullptr);
  EXPECT_NE(p, original.GetString());
  p[0] = u'S';
  copy.UnlockBuffer(6);
  EXPECT_EQ(original.View(), u"shared");
  EXPECT_EQ(copy.View(), u"Shared");
  EXPECT_EQ(refs(original), 1);
  EXPECT_EQ(refs(copy), 1);
}

TEST(StringBase, LocksNestAndUnlocksMustMatch) {
  StringW s(u"text");
  ASSERT_NE(s.LockBuffer(4), nullptr);
  EXPECT_EQ(refs(s), -1);
  ASSERT_NE(s.LockBuffer(2), nullptr);
  EXPECT_EQ(refs(s), -2);
  s.Unlock();
  s.UnlockBuffer(3);
  EXPECT_EQ(refs(s), 1);
  EXPECT_EQ(s.View(), u"tex");
  EXPECT_EQ(unexpected_message([&] { s.Unlock(); }), u"缓冲区并未锁定，无法 Unlock。");
  EXPECT_EQ(unexpected_message([&] { s.UnlockBuffer(1); }), u"缓冲区并未锁定，无法 UnlockBuffer。");
}

TEST(StringBase, ALockedBufferCannotGrowAndIsNeverShared) {
  StringW s(u"locked");
  char16_t* p = s.LockBuffer(6);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(unexpected_message([&] { s.LockBuffer(100); }), u"缓冲区已经锁定，无法调用 ReallocStringData。");
  StringW copy = s;
  EXPECT_NE(copy.GetString(), s.GetString()) << "a locked buffer is copied, not shared";
  p[0] = u'L';
  EXPECT_EQ(copy.View(), u"locked");
  s.UnlockBuffer(6);
  EXPECT_EQ(s.View(), u"Locked");
}

TEST(StringBase, UnlockBufferClampsToTheCapacity) {
  StringW s(u"ab");
  ASSERT_NE(s.LockBuffer(2), nullptr);
  s.UnlockBuffer(1000);
  EXPECT_EQ(s.GetLength(), s.GetCapacity());
  EXPECT_EQ(s.GetString()[s.GetLength()], u'\0');
}

TEST(StringBase, TheEmptyStringStaysSharedAndUnlocked) {
  StringW empty;
  char16_t* p = empty.LockBuffer(0);
  EXPECT_EQ(p, empty.GetString());
  EXPECT_EQ(empty.GetData(), StringW::GetEmptyData());
  empty.UnlockBuffer(5);  // left alone
  EXPECT_EQ(empty.GetData()->length, 0u);
  EXPECT_EQ(unexpected_message([&] { empty.Unlock(); }), u"缓冲区并未锁定，无法 Unlock。");
  ASSERT_NE(empty.LockBuffer(3), nullptr) << "a request for room makes a private buffer";
  EXPECT_EQ(refs(empty), -1);
  empty.UnlockBuffer(0);
}

TEST(StringBase, EmptyIsInPlaceOnlyWhenUnshared) {
  StringW s(u"abc");
  const char16_t* buffer = s.GetString();
  s.Empty();
  EXPECT_EQ(s.GetString(), buffer);
  EXPECT_EQ(s.GetLength(), 0u);
  StringW a(u"xyz");
  StringW b = a;
  b.Empty();
  EXPECT_EQ(b.GetData(), StringW::GetEmptyData());
  EXPECT_EQ(a.View(), u"xyz");
  EXPECT_EQ(refs(a), 1);
}

TEST(StringBase, WithoutMemoryLockingFailsAndConstructionThrows) {
  StringW shared(u"abc");
  StringW copy = shared;
  NoMemory no_memory;
  EXPECT_EQ(copy.LockBuffer(3), nullptr);
  EXPECT_EQ(copy.View(), u"abc");
  try {
    StringW made(u"text");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.GetErrorCode(), E_OUTOFMEMORY);
    EXPECT_EQ(e.GetErrorMessage(), u"StringBase构造失败。");
  }
}

}  // namespace
}  // namespace YY::Base::Strings
