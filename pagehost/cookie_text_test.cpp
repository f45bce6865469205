#include "pagehost/cookie_text.h"

#include <gtest/gtest.h>

namespace CookieHelper {
namespace {

TEST(CookieText, ALineParsesIntoItsPartsAndWritesBack) {
  struct Case {
    const char* name;
    std::u16string text;
    CookieItem expected;
    std::u16string written;
  };
  auto item = [](std::u16string name, std::u16string value, std::u16string domain, std::u16string path,
                 std::u16string expires, int secure, int httponly) {
    CookieItem i;
    i.name = name, i.value = value, i.domain = domain, i.path = path, i.expires = expires, i.secure = secure,
    i.httponly = httponly;
    return i;
  };
  const Case cases[] = {
      {"name and value", u"name=value", item(u"name", u"value", u"", u"", u"", 0, 0), u"name=value"},
      {"pieces after the second are dropped", u"a=b=c", item(u"a", u"b", u"", u"", u"", 0, 0), u"a=b"},
      {"a token alone is the value", u"token", item(u"", u"token", u"", u"", u"", 0, 0), u"token"},
      {"flags and path", u"x=1; Secure; HttpOnly; Path=/", item(u"x", u"1", u"", u"/", u"", 1, 1),
       u"x=1; path=/; secure; httponly"},
      {"every attribute, any case", u" s=2 ;DOMAIN=a.test; expires=Wed; path=/p ; other=9",
       item(u"s", u"2", u"a.test", u"/p", u"Wed", 0, 0), u"s=2; domain=a.test; path=/p; expires=Wed"},
      {"the empty text", u"", item(u"", u"", u"", u"", u"", 0, 0), u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CookieItem parsed;
    EXPECT_TRUE(parsed.Parse(c.text));
    EXPECT_EQ(parsed.name, c.expected.name);
    EXPECT_EQ(parsed.value, c.expected.value);
    EXPECT_EQ(parsed.domain, c.expected.domain);
    EXPECT_EQ(parsed.path, c.expected.path);
    EXPECT_EQ(parsed.expires, c.expected.expires);
    EXPECT_EQ(parsed.secure, c.expected.secure);
    EXPECT_EQ(parsed.httponly, c.expected.httponly);
    EXPECT_EQ(parsed.Write(), c.written);
    CookieItem again;
    again.Parse(parsed.Write());
    EXPECT_EQ(again.Write(), c.written) << "written text reads back the same";
  }
}

TEST(CookieText, ASetKeepsOnlyLinesWithTheMarkerAndRoundTrips) {
  CookieSet set;
  EXPECT_TRUE(set.Parse(u"cookie[0]: a=1\ncookie[1]: b=2; path=/; secure\na=1 without marker\ncookie[2]:\n"));
  ASSERT_EQ(set.items.size(), 2u);
  EXPECT_EQ(set.items[0].name, u"a");
  EXPECT_EQ(set.items[1].path, u"/");
  EXPECT_EQ(set.Write(), u"cookie[0]: a=1\ncookie[1]: b=2; path=/; secure\n");
  CookieSet again;
  again.Parse(set.Write());
  EXPECT_EQ(again.Write(), set.Write());

  CookieSet none;
  EXPECT_TRUE(none.Parse(u"a=1"));
  EXPECT_TRUE(none.items.empty());
}

}  // namespace
}  // namespace CookieHelper
