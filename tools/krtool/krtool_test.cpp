#include <gtest/gtest.h>

#include "tools/krtool/json_out.h"
#include "tools/krtool/recover_paths.h"

namespace krtool {
namespace {

TEST(KrtoolJson, EscapesControlCharactersAndLoneSurrogates) {
  struct Case {
    const char* name;
    std::u16string text;
    std::string json;
  } cases[] = {
      {"plain", u"a.txt", "\"a.txt\""},
      {"quote and backslash", u"C:\\\"x\"", "\"C:\\\\\\\"x\\\"\""},
      {"control",
       std::u16string(u"a\x01"
                      "b"),
       "\"a\\u0001b\""},
      {"two-byte", u"é", "\"\xC3\xA9\""},
      {"unicode", u"报告", "\"\xE6\x8A\xA5\xE5\x91\x8A\""},
      {"pair", u"\U0001F600", "\"\xF0\x9F\x98\x80\""},
      {"lone surrogate", std::u16string{u'x', char16_t(0xD801)}, "\"x\\ud801\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(json_string(c.text), c.json);
  }
}

TEST(KrtoolJson, BuildsObjectsInOrder) {
  JsonLine line;
  line.num("op", 256).str("name", u"a").flag("deleted", true).unum("size", 5);
  EXPECT_EQ(line.text(), "{\"op\":256,\"name\":\"a\",\"deleted\":true,\"size\":5}");
  EXPECT_EQ(JsonLine().text(), "{}");
  // A line is reused from record to record.
  line.clear();
  line.str("path", u"C:\\a").num("n", -3);
  EXPECT_EQ(line.text(), "{\"path\":\"C:\\\\a\",\"n\":-3}");
}

TEST(KrtoolPaths, NothingFromTheMediumLeavesTheOutputFolder) {
  struct Case {
    const char* name;
    std::u16string item_path;
    bool folder_lost;
    std::string destination;
  } cases[] = {
      {"plain", u"C:\\A\\B\\report.docx", false, "/out/A/B/report.docx"},
      {"dot dot", u"C:\\..\\..\\etc\\passwd", false, "/out/_../_../etc/passwd"},
      {"dot and empty", u"C:\\.\\\\x", false, "/out/_./_/x"},
      {"slash inside a name", u"C:\\a/../../b", false, "/out/a_.._.._b"},
      {"nul inside a name", std::u16string(u"C:\\a\0b", 6), false, "/out/a_b"},
      {"unicode", u"C:\\报告.txt", false, "/out/\xE6\x8A\xA5\xE5\x91\x8A.txt"},
      {"the volume alone", u"C:", false, "/out/_"},
      {"a restored path on another volume", u"D:\\Users\\me\\notes.txt", false, "/out/Users/me/notes.txt"},
      {"lost, without a folder", u"plan.txt", true, "/out/Lost files/plan.txt"},
      {"lost, in a lost folder", u"Draft\\notes.txt", true, "/out/Lost files/Draft/notes.txt"},
      {"lost, in a lost folder named ..", u"..\\..\\x", true, "/out/Lost files/_../_../x"},
      {"lost, without a name", u"", true, "/out/Lost files/_"},
      {"another volume", u"*:\\A\\x", false, "/out/A/x"},
      // Folders the deep scan rebuilt have no volume in their paths.
      {"rebuilt folder", u"Docs\\Old\\notes.txt", false, "/out/Docs/Old/notes.txt"},
      {"rebuilt folder without its name", u"Dir1018\\a", false, "/out/Dir1018/a"},
      {"file outside any folder", u"readme.txt", false, "/out/readme.txt"},
      {"rebuilt dot dot", u"..\\..\\x", false, "/out/_../_../x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(destination("/out", c.item_path, c.folder_lost), c.destination);
  }
}

}  // namespace
}  // namespace krtool
