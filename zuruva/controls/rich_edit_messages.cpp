// RichEdit's edit messages and the notifications of its text engine.
#include "zuruva/controls/rich_edit_messages.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/text/utf.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "zuruva/controls/rich_edit.h"
#include "zuruva/core/window.h"

namespace zuruva {
namespace {

// What a detected link starts with; it runs to the next blank.
constexpr std::u16string_view kLinkStarts[] = {u"https://", u"http://", u"ftp://", u"mailto:", u"file://", u"www."};

char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x3000; }

template <typename T>
T* Pointer(uintptr_t value) {
  return reinterpret_cast<T*>(value);
}

// Copies `text` into a caller's buffer of `units` char16_t (NUL included);
// returns the units copied.
int32_t CopyOut(std::u16string_view text, char16_t* out, size_t units) {
  if (out == nullptr || units == 0)
    return 0;
  const size_t n = std::min(text.size(), units - 1);
  std::copy_n(text.data(), n, out);
  out[n] = 0;
  return static_cast<int32_t>(n);
}

// Notifications that pass to the window as they are (the request to resize
// ends in the edit, links and changes are the edit's own).
bool IsForwarded(uint32_t code) {
  return code == EN_MSGFILTER || (code >= EN_SELCHANGE && code <= 0x0704) || code == 0x0706 ||
         (code >= 0x0708 && code <= 0x070A) || code == EN_DRAGDROPDONE;
}

}  // namespace

std::vector<CharRange> RichEdit::Links() const {
  std::vector<CharRange> links;
  if (!detect_links_)
    return links;
  const std::u16string& text = store_.text();
  for (size_t i = 0; i < text.size();) {
    if (i > 0 && !IsBlank(text[i - 1])) {
      ++i;
      continue;
    }
    const bool starts = std::any_of(std::begin(kLinkStarts), std::end(kLinkStarts), [&](std::u16string_view s) {
      return text.size() - i > s.size() && std::equal(s.begin(), s.end(), text.begin() + static_cast<ptrdiff_t>(i),
                                                      [](char16_t a, char16_t b) { return a == AsciiLower(b); });
    });
    if (!starts) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && !IsBlank(text[end]))
      ++end;
    links.push_back(CharRange{static_cast<int32_t>(i), static_cast<int32_t>(end)});
    i = end;
  }
  return links;
}

int32_t RichEdit::TxSendMessage(uint32_t message, WParam wparam, LParam lparam, LResult* result) {
  if (GetWindow() == nullptr)
    return 1;
  const std::optional<LResult> answer = HandleTextMessage(message, wparam, lparam);
  if (!answer)
    return E_NOTIMPL_RESULT;
  if (result != nullptr)
    *result = *answer;
  return 0;
}

std::optional<LResult> RichEdit::HandleTextMessage(uint32_t message, WParam wparam, LParam lparam) {
  const auto lp = static_cast<uintptr_t>(lparam);
  switch (message) {
    case EM_REPLACESEL:
      if (lp != 0 && wparam != 0)
        Insert(Pointer<const char16_t>(lp), false);
      else if (lp != 0 && !IsReadOnly())
        Edited(store_.ReplaceSel(Pointer<const char16_t>(lp)));
      return 0;
    case EM_EXGETSEL:
      if (lp != 0)
        *Pointer<CharRange>(lp) = CharRange{store_.sel_min(), store_.sel_max()};
      return 0;
    case EM_EXLIMITTEXT: SetLimitText(static_cast<int>(std::clamp<LParam>(lparam, 0, INT32_MAX))); return 0;
    case EM_EXSETSEL:
      if (lp != 0) {
        const CharRange range = *Pointer<const CharRange>(lp);
        store_.SetSel(range.cp_min, range.cp_max);
        Relayout();
        ScrollCaretIntoView();
      }
      return store_.sel_max();
    case EM_GETEVENTMASK: return event_mask_;
    case EM_SETEVENTMASK: {
      const uint32_t old = event_mask_;
      event_mask_ = static_cast<uint32_t>(lparam);
      return old;
    }
    case EM_GETSELTEXT:
      return CopyOut(store_.SelectedText(), Pointer<char16_t>(lp),
                     static_cast<size_t>(store_.sel_max() - store_.sel_min()) + 1);
    case EM_REQUESTRESIZE: RequestResize(); return 0;
    case EM_AUTOURLDETECT:
      detect_links_ = wparam != 0;
      Relayout();
      return 0;
    case EM_GETTEXTLENGTHEX: return store_.length();
    case EM_GETTEXTEX: {
      const GetTextEx* how = Pointer<const GetTextEx>(wparam);
      if (how == nullptr)
        return 0;
      return CopyOut(store_.text(), Pointer<char16_t>(lp), how->cb / sizeof(char16_t));
    }
    case EM_SETTEXTEX: {
      const SetTextEx* how = Pointer<const SetTextEx>(wparam);
      if (how == nullptr || lp == 0 || IsReadOnly())
        return 0;
      const std::u16string text = how->code_page == CP_UTF16 ? std::u16string(Pointer<const char16_t>(lp))
                                                             : vq::text::from_utf8(Pointer<const char>(lp));
      if (!(how->flags & ST_SELECTION))
        store_.SetSel(0, -1);
      if (how->flags & ST_KEEPUNDO)
        Insert(text, false);
      else
        Edited(store_.ReplaceSel(text));
      return 1;
    }
    case EM_SETLANGOPTIONS: return 0;
    default: return std::nullopt;
  }
}

// The text engine asks to be as large as its content: the text area keeps
// its corner and takes the content's size until the edit is placed again.
void RichEdit::RequestResize() {
  const Rect client = ClientRect();
  const Size natural = layout_.NaturalSize();
  const bool wraps = Wraps();
  ReqResize request;
  request.rc = Rect{0, 0, wraps ? client.width() : natural.cx, natural.cy};
  OnTxNotify(EN_REQUESTRESIZE, &request);
}

void RichEdit::OnTxNotify(uint32_t code, void* data) {
  if (code == EN_REQUESTRESIZE && data != nullptr) {
    const Rect& asked = static_cast<ReqResize*>(data)->rc;
    const Rect client = ClientRect();
    requested_rect_ = Rect{client.left, client.top, client.left + asked.right, client.top + asked.bottom};
    Relayout();
    return;
  }
  if (code == EN_CHANGE) {
    OnTextChanged();
    return;
  }
  if (code == EN_LINK && data != nullptr) {
    const EnLink* link = static_cast<EnLink*>(data);
    if (link->msg != vq::win::WM_LBUTTONUP)
      return;
    store_.SetSel(link->chrg.cp_min, link->chrg.cp_max);
    Relayout();
    const std::u16string text = store_.SelectedText();
    std::printf("[Link]%s\n", vq::text::to_utf8(text).c_str());
    std::fflush(stdout);
    if (GetWindow() != nullptr)
      vq::win::send_message(GetWindow()->GetHwnd(), vq::win::WM_NOTIFY, EN_LINK,
                            reinterpret_cast<LParam>(text.c_str()));
    return;
  }
  if (IsForwarded(code) && data != nullptr)
    NotifyWindow(code, data);
}

void RichEdit::NotifyWindow(uint32_t code, void* data) {
  Window* window = GetWindow();
  if (window == nullptr)
    return;
  NmHdr* header = static_cast<NmHdr*>(data);
  header->hwnd_from = window->GetHwnd();
  header->id_from = static_cast<uintptr_t>(vq::win::get_window_long_ptr(window->GetHwnd(), vq::win::GWLP_ID));
  header->code = code;
  vq::win::send_message(window->GetHwnd(), vq::win::WM_NOTIFY, header->id_from, reinterpret_cast<LParam>(header));
}

}  // namespace zuruva
