// The rich edit as applications drive it: through IRichEdit found by name,
// its edit messages and notifications, its colours and text from outside.
#include <gtest/gtest.h>

#include "platform/text/utf.h"
#include "platform/window/clipboard.h"
#include "platform/window/message_ids.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "zuruva/controls/rich_edit.h"
#include "zuruva/testing/hosted_window.h"
#include "zuruva/testing/skin_session.h"
#include "zuruva/testing/window_helpers.h"

namespace zuruva::testing {
namespace {

using namespace vq::win;

// Records the WM_NOTIFY messages the window gets.
class NotifySink : public RecordingSink {
 public:
  LResult HandleMessage(uint32_t message, WParam wparam, LParam lparam, bool& handled) override {
    if (message == WM_NOTIFY && wparam == EN_LINK)
      links.push_back(reinterpret_cast<const char16_t*>(lparam));
    else if (message == WM_NOTIFY)
      headers.push_back({wparam, *reinterpret_cast<const NmHdr*>(lparam)});
    return RecordingSink::HandleMessage(message, wparam, lparam, handled);
  }
  std::vector<std::u16string> links;
  std::vector<std::pair<WParam, NmHdr>> headers;
};

class RichEditApiTest : public ::testing::Test {
 protected:
  void TearDown() override { CloseAll(); }

  // The edit "e" of a window, through the public interface.
  IRichEdit* Open(const std::u16string& attributes) {
    const std::u16string layout =
        u"<Window size='300,100'><VBox><RichEdit name='e' height='40' " + attributes + u"/></VBox></Window>";
    hwnd_ = OpenWindow(layout.c_str(), &sink_);
    IBox* root = dynamic_cast<IBox*>(WindowOf(hwnd_)->GetRoot());
    return root != nullptr ? root->FindRichEdit(u"e") : nullptr;
  }
  static std::u16string Text(IRichEdit* edit) { return edit->GetText(); }
  static LResult Send(IRichEdit* edit, uint32_t message, WParam wparam, LParam lparam) {
    LResult result = -1;
    EXPECT_EQ(edit->TxSendMessage(message, wparam, lparam, &result), 0);
    return result;
  }

  NotifySink sink_;
  Hwnd hwnd_{};
};

TEST_F(RichEditApiTest, TheInterfaceFoundByNameDrivesTheEdit) {
  IRichEdit* edit = Open(u"");
  ASSERT_NE(edit, nullptr);
  edit->SetText(u"hello");
  edit->SetText(nullptr);
  EXPECT_EQ(Text(edit), u"hello");
  EXPECT_EQ(edit->SelectAll(), 5);
  edit->ReplaceSelText("приве\xd1\x82");
  EXPECT_EQ(Text(edit), u"привет");
  EXPECT_EQ(sink_.Lines({EVENT_TEXTCHANGED}), (std::vector<std::string>{"42 e", "42 e"}));

  edit->SetPassword(true);
  EXPECT_TRUE(edit->IsPassword());
  // A password edit wipes what it drops, also the copy GetText handed out.
  edit->SetText(u"secret");
  const char16_t* copy = edit->GetText();
  const char16_t* held = dynamic_cast<RichEdit*>(edit)->store().text().data();
  edit->SetText(u"");
  EXPECT_EQ(std::u16string_view(copy, 6), std::u16string(6, u'\0'));
  EXPECT_EQ(std::u16string_view(held, 6), std::u16string(6, u'\0'));
  edit->SetText(u"привет");
  edit->SetReadOnly(true);
  edit->SelectAll();
  edit->ReplaceSelText("x");
  EXPECT_EQ(Text(edit), u"привет") << "read-only";
  edit->SetReadOnly(false);

  edit->SetLimitText(3);
  edit->SetText(u"abcdef");
  EXPECT_EQ(Text(edit), u"abc");
  edit->SetLimitText(0);
  edit->SetText(u"abcdef");
  EXPECT_EQ(Text(edit), u"abcdef");

  const Rect moved{5, 50, 105, 90};
  edit->SetRect(&moved);
  edit->SetRect(nullptr);
  Rect now;
  edit->GetPos(&now, false);
  EXPECT_EQ(now, moved);
}

// A one-line edit scrolls sideways with its caret: after appended runs it
// shows their end, and a selection set from outside brings its caret back.
TEST_F(RichEditApiTest, SetSelMovesTheCaretAndTheViewFollows) {
  IRichEdit* edit = Open(u"rich='1' multiline='0' width='80'");
  ASSERT_NE(edit, nullptr);
  auto* own = dynamic_cast<RichEdit*>(edit);
  for (const char16_t* run : {u"A name much wider ", u"than", u" its eighty pixels.txt"})
    edit->AppendColorText(run, u"#FF333333");
  const int end_scroll = own->TextScroll().x;
  EXPECT_GT(end_scroll, 0) << "appending follows the caret to the end";
  enum View { kStart, kEnd, kCaret };
  struct Case {
    int start, end;
    int32_t sel_min, sel_max;
    View view;
  };
  const int length = static_cast<int>(Text(edit).size());
  for (const Case& c : {Case{0, 0, 0, 0, kStart}, Case{5, -1, 5, length, kEnd}, Case{-1, 0, length, length, kEnd},
                        Case{2, 6, 2, 6, kCaret}}) {
    SCOPED_TRACE(::testing::Message() << c.start << ".." << c.end);
    edit->SetSel(c.start, c.end);
    EXPECT_EQ(own->store().sel_min(), c.sel_min);
    EXPECT_EQ(own->store().sel_max(), c.sel_max);
    const Rect caret = own->CaretRect();
    EXPECT_GE(caret.left, own->ClientRect().left);
    EXPECT_LE(caret.right, own->ClientRect().right);
    if (c.view != kCaret) {
      EXPECT_EQ(own->TextScroll().x, c.view == kStart ? 0 : end_scroll);
    }
  }
}

TEST_F(RichEditApiTest, TextMessagesSelectReadAndReplace) {
  IRichEdit* edit = Open(u"text='one two three'");
  CharRange range{4, 7};
  EXPECT_EQ(Send(edit, EM_EXSETSEL, 0, reinterpret_cast<LParam>(&range)), 7);
  char16_t selected[8] = {};
  EXPECT_EQ(Send(edit, EM_GETSELTEXT, 0, reinterpret_cast<LParam>(selected)), 3);
  EXPECT_EQ(std::u16string(selected), u"two");
  CharRange read;
  Send(edit, EM_EXGETSEL, 0, reinterpret_cast<LParam>(&read));
  EXPECT_EQ(read.cp_min, 4);
  EXPECT_EQ(read.cp_max, 7);

  Send(edit, EM_REPLACESEL, 0, reinterpret_cast<LParam>(u"2"));
  GetTextLengthEx how_long;
  EXPECT_EQ(Send(edit, EM_GETTEXTLENGTHEX, reinterpret_cast<WParam>(&how_long), 0), 11);
  char16_t cut[6] = {};
  GetTextEx how{sizeof cut};
  EXPECT_EQ(Send(edit, EM_GETTEXTEX, reinterpret_cast<WParam>(&how), reinterpret_cast<LParam>(cut)), 5);
  EXPECT_EQ(std::u16string(cut), u"one 2") << "cut to the buffer, NUL included";

  SetTextEx whole{0, 65001};
  Send(edit, EM_SETTEXTEX, reinterpret_cast<WParam>(&whole), reinterpret_cast<LParam>("中文"));
  EXPECT_EQ(Text(edit), u"中文");
  SetTextEx at_selection{ST_KEEPUNDO | ST_SELECTION, CP_UTF16};
  Send(edit, EM_SETTEXTEX, reinterpret_cast<WParam>(&at_selection), reinterpret_cast<LParam>(u"!"));
  EXPECT_EQ(Text(edit), u"中文!");

  EXPECT_EQ(edit->TxSendMessage(WM_PAINT, 0, 0, nullptr), E_NOTIMPL_RESULT) << "a message it does not know";
  RichEdit detached;
  EXPECT_EQ(detached.TxSendMessage(EM_GETTEXTLENGTHEX, 0, 0, nullptr), 1) << "not in a window yet";
}

TEST_F(RichEditApiTest, TheEventMaskDecidesWhichChangesAreReported) {
  IRichEdit* edit = Open(u"");
  EXPECT_EQ(Send(edit, EM_GETEVENTMASK, 0, 0), ENM_CHANGE);
  edit->SetText(u"a");
  EXPECT_EQ(sink_.Lines({EVENT_TEXTCHANGED}).size(), 1u);
  EXPECT_EQ(Send(edit, EM_SETEVENTMASK, 0, 0), ENM_CHANGE);
  edit->SetText(u"b");
  EXPECT_EQ(sink_.Lines({EVENT_TEXTCHANGED}).size(), 1u) << "no change notices without ENM_CHANGE";
}

TEST_F(RichEditApiTest, AClickOnALinkReportsIt) {
  const struct {
    const char* name;
    uint32_t mask;
    int x;  // client x of the click
    std::vector<std::u16string> links;
  } cases[] = {
      {"on the link", ENM_LINK, 80, {u"WWW.example.com"}},
      {"before the link", ENM_LINK, 3, {}},
      {"link notices off", ENM_CHANGE, 80, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IRichEdit* edit = Open(u"text='see WWW.example.com now'");
    Send(edit, EM_AUTOURLDETECT, 1, 0);
    Send(edit, EM_SETEVENTMASK, 0, c.mask);
    sink_.links.clear();
    Point at{c.x, 10};
    client_to_screen(hwnd_, &at);
    ::testing::internal::CaptureStdout();
    Click(at);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(sink_.links, c.links);
    if (!c.links.empty()) {
      EXPECT_EQ(printed, "[Link]WWW.example.com\n");
      CharRange selection;
      Send(edit, EM_EXGETSEL, 0, reinterpret_cast<LParam>(&selection));
      EXPECT_EQ(selection.cp_min, 4);
      EXPECT_EQ(selection.cp_max, 19);
    }
    CloseAll();
  }
}

TEST_F(RichEditApiTest, OtherNotificationsReachTheWindowWithTheirHeader) {
  IRichEdit* edit = Open(u"");
  set_window_long_ptr(hwnd_, GWLP_ID, 77);
  NmHdr header;
  edit->OnTxNotify(EN_SELCHANGE, &header);
  edit->OnTxNotify(EN_SELCHANGE, nullptr);
  NmHdr unknown;
  edit->OnTxNotify(0x0705, &unknown);
  ASSERT_EQ(sink_.headers.size(), 1u);
  EXPECT_EQ(sink_.headers[0].first, 77u);
  EXPECT_EQ(sink_.headers[0].second.hwnd_from, hwnd_);
  EXPECT_EQ(sink_.headers[0].second.id_from, 77u);
  EXPECT_EQ(sink_.headers[0].second.code, EN_SELCHANGE);
}

TEST_F(RichEditApiTest, AResizeRequestGivesTheTextItsNaturalSize) {
  IRichEdit* edit = Open(u"multiline='0'");
  RichEdit* impl = dynamic_cast<RichEdit*>(edit);
  const Rect placed = impl->ClientRect();
  Send(edit, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_REQUESTRESIZE);
  edit->SetText(u"wide");
  const Rect asked = impl->ClientRect();
  EXPECT_EQ(asked.left, placed.left);
  EXPECT_EQ(asked.top, placed.top);
  EXPECT_GT(asked.width(), 10);
  EXPECT_LT(asked.width(), placed.width());
  EXPECT_LT(asked.height(), placed.height());
  impl->SetPos(impl->GetPos());
  EXPECT_EQ(impl->ClientRect(), placed) << "placing the edit again drops the request";
}

// Text colours are names or literal "#AARRGGBB" values and draw opaque; a
// disabled edit takes its disabled colour.
TEST(RichEditColourTest, TextColoursAreNamesOrLiteralsAndOpaque) {
  const struct {
    const char* name;
    const char16_t* attributes;
    ARGB expected;  // the colour of the text's solid pixels
  } cases[] = {
      {"a literal colour", u"normaltextcolor='#FFCC0000'", 0xFFCC0000},
      {"six digits draw opaque", u"normaltextcolor='#00AA00'", 0xFF00AA00},
      {"a named colour's alpha is not the text's", u"normaltextcolor='color_shadow'", 0xFF000000},
      {"an unknown name is black", u"normaltextcolor='no_such_colour'", 0xFF000000},
      {"disabled", u"normaltextcolor='#FFCC0000' disabledtextcolor='#FF0000CC' enabled='0'", 0xFF0000CC},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostedWindow host;
    std::u16string xml =
        u"<VBox bkcolor='color_bk'><RichEdit name='e' width='200' height='30' font='title' "
        u"text='MMMM' ";
    xml += c.attributes;
    xml += u"/></VBox>";
    host.Build(xml.c_str());
    int matching = 0;
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 200; ++x)
        matching += host.At(x, y) == c.expected;
    }
    EXPECT_GT(matching, 20);
  }
}

// Typed, pasted and set text is outside input: the limits bound it. A
// typed NUL is a control character, dropped like the others.
TEST_F(RichEditApiTest, OutsideTextIsBoundedOnEveryPath) {
  const std::u16string high(1, char16_t{0xD83D});
  const std::u16string low(1, char16_t{0xDE00});
  const std::u16string pair = high + low;
  const struct {
    const char* name;
    std::u16string input;
    int limit;
    std::u16string expected;
    std::u16string typed;  // when typing gives something else
  } inputs[] = {
      {"lone high surrogate", u"a" + high + u"b", 0, u"a" + high + u"b", {}},
      {"lone low surrogate", low + u"z", 0, low + u"z", {}},
      {"a pair fits whole", u"a" + pair, 3, u"a" + pair, {}},
      {"a pair across the limit", u"ab" + pair, 3, u"ab", {}},
      {"embedded NUL", std::u16string(u"ab\0cd", 5), 0, u"ab", u"abcd"},
      {"over-long", std::u16string(70000, u'q'), 0, std::u16string(32767, u'q'), {}},
  };
  enum class Path { typed, pasted, set };
  for (const auto& in : inputs) {
    for (const Path path : {Path::typed, Path::pasted, Path::set}) {
      if (path == Path::typed && in.input.size() > 100)
        continue;  // a key per unit: the other paths cover the length
      SCOPED_TRACE(std::string(in.name) + ", path " + std::to_string(static_cast<int>(path)));
      IRichEdit* edit = Open(u"multiline='0'");
      ClickControl(hwnd_, u"e");
      edit->SetLimitText(in.limit);
      if (path == Path::typed) {
        TestDesktop().type_text(in.input);
        Pump();
      } else if (path == Path::pasted) {
        set_clipboard_text(in.input);
        TestDesktop().key_down(VK_CONTROL);
        PressKey('V');
        TestDesktop().key_up(VK_CONTROL);
        Pump();
      } else {
        edit->SetText(in.input.c_str());
      }
      EXPECT_EQ(Text(edit), path == Path::typed && !in.typed.empty() ? in.typed : in.expected);
      CloseAll();
    }
  }
}

}  // namespace
}  // namespace zuruva::testing
