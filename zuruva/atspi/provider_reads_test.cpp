// Text for the bus: what the bus would refuse is replaced, the rest kept.
#include "zuruva/atspi/provider_reads.h"

#include <gtest/gtest.h>

namespace zuruva::atspi {
namespace {

TEST(BusTextTest, KeepsValidTextAndReplacesWhatTheBusRefuses) {
  struct Case {
    const char* name;
    std::u16string in;
    std::string out;
  };
  const Case cases[] = {
      {"ascii", u"Save", "Save"},
      {"cyrillic and cjk", u"Да 中", "Да 中"},
      {"surrogate pair", u"a\U0001F600b",
       "a\xF0\x9F\x98\x80"
       "b"},
      {"lone high at end", std::u16string(u"a") + char16_t(0xD83D), "a\xEF\xBF\xBD"},
      {"lone low", std::u16string(u"a") + char16_t(0xDE00) + u"b",
       "a\xEF\xBF\xBD"
       "b"},
      {"high then high", std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)},
       "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {"embedded nul", std::u16string(u"a\0b", 3),
       "a\xEF\xBF\xBD"
       "b"},
      {"empty", u"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BusText(c.in), c.out);
  }
}

}  // namespace
}  // namespace zuruva::atspi
