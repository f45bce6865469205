#include "zuruva/controls/text_store.h"

#include <gtest/gtest.h>

#include <string>

namespace zuruva {
namespace {

struct ReplaceCase {
  const char* name;
  std::u16string start;
  int32_t sel_start;
  int32_t sel_end;
  std::u16string insert;
  int32_t limit;
  bool multiline;
  std::u16string expected;
  int32_t caret;
};

TEST(TextStoreTest, ReplaceSelectionAdmitsWhatTheRulesAllow) {
  const std::u16string pair = u"\U0001F600";
  const ReplaceCase cases[] = {
      {"typing at the end", u"ab", 2, 2, u"c", 0, true, u"abc", 3},
      {"selection replaced", u"hello", 1, 4, u"EY", 0, true, u"hEYo", 3},
      {"reversed selection replaced", u"hello", 4, 1, u"EY", 0, true, u"hEYo", 3},
      {"limit cuts the insert", u"abc", 3, 3, u"defgh", 5, true, u"abcde", 5},
      {"limit counts the removed selection", u"abcde", 0, 2, u"xyz", 5, true, u"xycde", 2},
      {"full text takes nothing", u"abcde", 5, 5, u"f", 5, true, u"abcde", 5},
      {"limit never splits a pair", u"abc", 3, 3, u"d" + pair, 5, true, u"abcd", 4},
      {"pair that fits is kept", u"abc", 3, 3, pair, 5, true, u"abc" + pair, 5},
      {"embedded NUL ends the insert", u"", 0, 0, std::u16string(u"ab\0cd", 5), 0, true, u"ab", 2},
      {"one line stops at a break", u"", 0, 0, u"first\r\nsecond", 0, false, u"first", 5},
      {"multi-line keeps CR for CRLF and LF", u"", 0, 0, u"a\r\nb\nc", 0, true, u"a\rb\rc", 5},
      {"lone surrogates are kept", u"", 0, 0,
       u"a\xD800"
       u"b\xDC00",
       0, true,
       u"a\xD800"
       u"b\xDC00",
       4},
      {"limit below one means the default", u"", 0, 0, u"x", -4, true, u"x", 1},
  };
  for (const ReplaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    TextStore store;
    store.SetMultiline(c.multiline);
    store.SetText(c.start);
    store.SetLimit(c.limit);
    store.SetSel(c.sel_start, c.sel_end);
    store.ReplaceSel(c.insert);
    EXPECT_EQ(store.text(), c.expected);
    EXPECT_EQ(store.caret(), c.caret);
    EXPECT_FALSE(store.has_selection());
  }
}

TEST(TextStoreTest, OverlongPasteStopsAtTheDefaultLimit) {
  TextStore store;
  store.SetLimit(0);
  EXPECT_EQ(store.limit(), 32767);
  const std::u16string huge(100000, u'x');
  EXPECT_TRUE(store.ReplaceSel(huge));
  EXPECT_EQ(store.length(), 32767);
  EXPECT_FALSE(store.ReplaceSel(u"y"));
  EXPECT_EQ(store.length(), 32767);
}

TEST(TextStoreTest, SetSelFollowsTheEditConventions) {
  TextStore store;
  store.SetText(u"abcdef");
  store.SetSel(0, -1);
  EXPECT_EQ(store.SelectedText(), u"abcdef");
  store.SetSel(1, 3);
  store.SetSel(-1, 0);  // drop the selection, caret at its end
  EXPECT_FALSE(store.has_selection());
  EXPECT_EQ(store.caret(), 3);
  store.SetSel(4, 99);
  EXPECT_EQ(store.SelectedText(), u"ef");
  store.SetSel(2, 2);
  store.MoveCaretTo(5, true);
  EXPECT_EQ(store.SelectedText(), u"cde");
  store.MoveCaretTo(1, false);
  EXPECT_FALSE(store.has_selection());
}

TEST(TextStoreTest, DeletingTreatsASurrogatePairAsOneCharacter) {
  TextStore store;
  store.SetText(u"a\U0001F600b");
  store.SetSel(3, 3);
  EXPECT_TRUE(store.DeleteBackward());
  EXPECT_EQ(store.text(), u"ab");
  EXPECT_EQ(store.caret(), 1);
  store.SetText(u"\U0001F600");
  store.SetSel(0, 0);
  EXPECT_TRUE(store.DeleteForward());
  EXPECT_TRUE(store.text().empty());
  EXPECT_FALSE(store.DeleteForward());
  EXPECT_FALSE(store.DeleteBackward());
  EXPECT_EQ(store.NextChar(0), 0);
}

TEST(TextStoreTest, LineBoundsFollowTheBreaks) {
  TextStore store;
  store.SetText(u"ab\rcde\r");
  EXPECT_EQ(store.LineStart(4), 3);
  EXPECT_EQ(store.LineEnd(4), 6);
  EXPECT_EQ(store.LineStart(7), 7);
  EXPECT_EQ(store.LineEnd(0), 2);
}

TEST(TextStoreTest, ColouredRunsStayWithTheirText) {
  const CharFormat red{true, 0xFFFF0000, 0};
  const CharFormat bold_blue{true, 0xFF0000FF, kEffectBold};
  TextStore store;
  store.ReplaceSel(u"ab");
  // Append a run, colour it, then go back to the default for typing.
  store.ReplaceSel(u"cd");
  store.SetSel(2, 4);
  store.SetSelectionFormat(red);
  store.SetSel(-1, 0);
  store.SetSelectionFormat(CharFormat{});
  store.ReplaceSel(u"e");
  store.ReplaceSel(u"FG");
  store.SetSel(5, 7);
  store.SetSelectionFormat(bold_blue);
  std::vector<TextRun> runs = store.Runs();
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].start, 0);
  EXPECT_EQ(runs[0].format, CharFormat{});
  EXPECT_EQ(runs[1].start, 2);
  EXPECT_EQ(runs[1].length, 2);
  EXPECT_EQ(runs[1].format, red);
  EXPECT_EQ(runs[2].start, 4);
  EXPECT_EQ(runs[2].length, 1);
  EXPECT_EQ(runs[3].format, bold_blue);

  // Typing after a coloured character continues its format; deleting in
  // front moves the run with its text.
  store.SetSel(4, 4);
  store.ReplaceSel(u"x");
  EXPECT_EQ(store.FormatAt(4), red);
  store.SetSel(0, 1);
  store.DeleteBackward();
  EXPECT_EQ(store.text(), u"bcdxeFG");
  EXPECT_EQ(store.FormatAt(0), CharFormat{});
  EXPECT_EQ(store.FormatAt(1), red);
  EXPECT_EQ(store.FormatAt(3), red);
  EXPECT_EQ(store.FormatAt(4), CharFormat{});
  EXPECT_EQ(store.FormatAt(5), bold_blue);
  // A new text drops every run.
  store.SetText(u"plain");
  EXPECT_EQ(store.Runs().size(), 1u);
  EXPECT_EQ(store.FormatAt(0), CharFormat{});
}

TEST(TextStoreTest, ReportsWhetherTheTextChanged) {
  TextStore store;
  EXPECT_FALSE(store.SetText(u""));
  EXPECT_TRUE(store.SetText(u"a"));
  EXPECT_TRUE(store.SetText(u""));
  EXPECT_FALSE(store.ReplaceSel(std::u16string(u"\0x", 2)));
}

// Typing joins one step only while it goes on where it stopped; the
// history keeps the last 100 steps.
TEST(TextStoreTest, UndoStepsFollowWhereTypingGoesOn) {
  TextStore store;
  const auto type = [&store](std::u16string_view text) {
    for (const char16_t c : text)
      store.UndoableEdit(true, [&] { return store.ReplaceSel(std::u16string_view(&c, 1)); });
  };
  type(u"ab");
  store.MoveCaretTo(0, false);
  type(u"X");
  store.MoveCaretTo(store.length(), false);
  type(u"c");
  EXPECT_EQ(store.text(), u"Xabc");
  for (const std::u16string expected : {u"Xab", u"ab", u""}) {
    EXPECT_TRUE(store.Undo());
    EXPECT_EQ(store.text(), expected);
  }
  EXPECT_FALSE(store.Undo());
  EXPECT_FALSE(store.UndoableEdit(false, [] { return false; })) << "an edit that changes nothing";
  EXPECT_TRUE(store.Redo());
  EXPECT_EQ(store.text(), u"ab");

  for (int i = 0; i < 150; ++i)
    store.UndoableEdit(false, [&] { return store.ReplaceSel(u"z"); });
  int steps = 0;
  while (store.Undo())
    ++steps;
  EXPECT_EQ(steps, 100);
  EXPECT_EQ(store.text(), std::u16string(50, u'z') + u"ab") << "typed where the caret was";
}

// A password's store: nothing to undo, the text in one buffer that typing
// up to the limit never moves, and zeroes there once wiped.
TEST(TextStoreTest, ASecretStoreKeepsNoHistoryAndWipesItsOneBuffer) {
  TextStore store;
  store.UndoableEdit(false, [&] { return store.ReplaceSel(u"old"); });
  store.SetLimit(64);
  store.SetSecret(true);
  EXPECT_FALSE(store.CanUndo()) << "what came before is forgotten";
  const char16_t* buffer = store.text().data();
  for (const char16_t c : std::u16string_view(u"correct horse battery staple"))
    store.UndoableEdit(true, [&] { return store.ReplaceSel(std::u16string_view(&c, 1)); });
  EXPECT_EQ(store.text(), u"oldcorrect horse battery staple");
  EXPECT_EQ(store.text().data(), buffer) << "the text moved";
  EXPECT_FALSE(store.CanUndo());
  EXPECT_FALSE(store.Undo());
  const size_t length = store.text().size();
  store.Wipe();
  EXPECT_EQ(store.length(), 0);
  EXPECT_EQ(std::u16string_view(buffer, length), std::u16string(length, u'\0'));
  EXPECT_TRUE(store.SetText(u"again"));
  EXPECT_EQ(store.text(), u"again");
}

}  // namespace
}  // namespace zuruva
