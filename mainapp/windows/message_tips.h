// The main program's message box: a modal window described by a
// MessageTipsParam that answers which button closed it, and the modal loop
// that runs it (and the recovery progress window) over its owner.
//
// The box shows one of three pages: a plain message (layout 0), a rich one
// of coloured tip lines (layout 1) or a loading message with a progress bar
// (layout 2); each button shows only when it has a text. Texts come from the
// caller (usually the language table); colours are names of the skin's
// global.xml. UI thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/window/win_types.h"
#include "zuruva.h"

inline constexpr char16_t kMessageTipsWindowClass[] = u"_NUV_DATA_RECOVERRY_MESSAGEBOX_WND_CLASS_";

// The icon beside the message; any other value shows the yellow warning.
enum MessageTipsIcon : int {
  kTipsIconNone = 0,
  kTipsIconGreenOk = 1,
  kTipsIconBlueInfo = 2,
  kTipsIconYellowWarning = 3,
  kTipsIconRedError = 4,
};
// Another value shows the page the tab box shows first.
enum MessageTipsLayout : int { kTipsLayoutNormal = 0, kTipsLayoutRich = 1, kTipsLayoutLoading = 2 };
// Which button closed the box: 2 also when it closed in any other way.
enum MessageTipsResult : int { kTipsResultOk = 0, kTipsResultCancel = 1, kTipsResultClose = 2, kTipsResultFailed = -1 };

// A line of a rich message: its text and the name of its colour.
using MessageTipsLine = std::pair<std::u16string, std::u16string>;

struct MessageTipsParam {
  // A rich message of tip lines (layout 1).
  MessageTipsParam(std::u16string cancel, std::u16string ok, std::vector<MessageTipsLine> lines);
  // A plain message (layout 0).
  MessageTipsParam(std::u16string cancel, std::u16string ok, std::u16string text);

  int close_button = 1;  // btn_close shows when not 0
  int icon = kTipsIconYellowWarning;
  int layout = kTipsLayoutNormal;
  std::u16string title;        // the product name unless changed
  std::u16string cancel_text;  // empty: no cancel button
  std::u16string ok_text;      // empty: no OK button
  std::u16string content;      // layout 0
  std::u16string loading_title;
  std::u16string loading_sub_title;
  std::u16string spare_text;  // not shown
  std::vector<MessageTipsLine> tip_lines;
  int result = kTipsResultClose;
};

// The control names the box looks up in "xml/Wnd/MessageTipsWnd.xml".
inline constexpr const char16_t* kMessageTipsControls[] = {u"lb_caption",
                                                           u"btn_close",
                                                           u"message_type",
                                                           u"message_info",
                                                           u"message_icon",
                                                           u"message_content",
                                                           u"message_normal_info",
                                                           u"message_normal_icon",
                                                           u"message_normal_content",
                                                           u"message_loading",
                                                           u"loading_title",
                                                           u"loading_sub_title",
                                                           u"progress",
                                                           u"button_row",
                                                           u"btn_ok",
                                                           u"btn_cancel"};

// Shows the box over `owner` (restored first when minimised) and waits for
// it; the MessageTipsResult, -1 when the box cannot be made.
int ShowMessageTips(vq::win::Hwnd owner, const MessageTipsParam& param);

// Makes the box window of the layout "xml/Wnd/`layout`" for `box` over
// `owner` (restored first when minimised) and runs it with RunModalLoop;
// the window is gone when it returns. False when it cannot be made.
bool RunBoxWindow(vq::win::Hwnd owner, const char16_t* layout, zuruva::tinywin* box);

// Shows `hwnd`, disables its owner and runs the thread's messages (idle
// work included, so queue 0 keeps draining) until a WM_CLOSE addressed to
// `hwnd` has been handled. A WM_QUIT met on the way ends the loop too and
// is posted again for the loops below. The owner is enabled again and gets
// the focus. The WM_CLOSE's wparam, 0 after a WM_QUIT.
int RunModalLoop(vq::win::Hwnd hwnd);

class MessageTipsWnd : public zuruva::tinywin {
 public:
  explicit MessageTipsWnd(MessageTipsParam param) : param_(std::move(param)) {}
  const MessageTipsParam& param() const { return param_; }

  int GetWndClassName(vq::win::WndClass* wndclass) override;
  void OnStartMessage(vq::win::Hwnd hwnd) override;
  // The label of that name in the box, or null.
  zuruva::ILabel* FindLabel(const char16_t* name) const;

 private:
  zuruva::IControl* Find(const char16_t* name) const;
  void ShowIcon(const char16_t* icon_control);
  void FillRichLines();
  void ShowButton(const char16_t* name, const std::u16string& text);
  void Answer(int result);

  MessageTipsParam param_;
};

// The tip lines as the rich message shows them: where words are separated
// by blanks, each line after the first starts with one, unless the line
// before ends with a line feed or the line goes on with punctuation.
std::vector<MessageTipsLine> SpacedTipLines(const std::vector<MessageTipsLine>& lines, bool separate_words);
// Whether the interface runs in a language that separates words by blanks
// (English and Russian, not Chinese): from the language folder the framework
// was started with.
bool InterfaceSeparatesWords();
