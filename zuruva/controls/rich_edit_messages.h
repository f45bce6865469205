// The edit messages and notifications a RichEdit's text engine knows, with
// the Windows numbers, and the records they carry (natural x86-64 layout).
// Applications reach them through IRichEdit::TxSendMessage and see the
// notifications as WM_NOTIFY of the edit's window.
#pragma once

#include <cstdint>

#include "zuruva/core/basics.h"

namespace zuruva {

inline constexpr uint32_t EM_REPLACESEL = 0x00C2;       // wparam: keeps undo; lparam: const char16_t*
inline constexpr uint32_t EM_EXGETSEL = 0x0434;         // lparam: CharRange*
inline constexpr uint32_t EM_EXLIMITTEXT = 0x0435;      // lparam: the limit
inline constexpr uint32_t EM_EXSETSEL = 0x0437;         // lparam: const CharRange*; result: the selection's end
inline constexpr uint32_t EM_GETEVENTMASK = 0x043B;     // result: the mask
inline constexpr uint32_t EM_GETSELTEXT = 0x043E;       // lparam: char16_t* with room for the selection + 1
inline constexpr uint32_t EM_REQUESTRESIZE = 0x0441;    // EN_REQUESTRESIZE now
inline constexpr uint32_t EM_SETEVENTMASK = 0x0445;     // lparam: the mask; result: the old one
inline constexpr uint32_t EM_AUTOURLDETECT = 0x045B;    // wparam: non-zero detects links
inline constexpr uint32_t EM_GETTEXTEX = 0x045E;        // wparam: const GetTextEx*; lparam: the buffer
inline constexpr uint32_t EM_GETTEXTLENGTHEX = 0x045F;  // wparam: const GetTextLengthEx*
inline constexpr uint32_t EM_SETTEXTEX = 0x0461;        // wparam: const SetTextEx*; lparam: the text
inline constexpr uint32_t EM_SETLANGOPTIONS = 0x0478;   // accepted; no language options exist

// Notification codes.
inline constexpr uint32_t EN_CHANGE = 0x0300;
inline constexpr uint32_t EN_MSGFILTER = 0x0700;
inline constexpr uint32_t EN_REQUESTRESIZE = 0x0701;
inline constexpr uint32_t EN_SELCHANGE = 0x0702;
inline constexpr uint32_t EN_LINK = 0x070B;
inline constexpr uint32_t EN_DRAGDROPDONE = 0x070C;

// Event mask bits.
inline constexpr uint32_t ENM_CHANGE = 0x00000001;
inline constexpr uint32_t ENM_REQUESTRESIZE = 0x00040000;
inline constexpr uint32_t ENM_LINK = 0x04000000;

// SETTEXTEX flags and code pages.
inline constexpr uint32_t ST_KEEPUNDO = 0x1;
inline constexpr uint32_t ST_SELECTION = 0x2;
inline constexpr uint32_t CP_UTF16 = 1200;

inline constexpr int32_t E_NOTIMPL_RESULT = static_cast<int32_t>(0x80004001);

struct CharRange {
  int32_t cp_min = 0;
  int32_t cp_max = 0;
};
struct GetTextLengthEx {
  uint32_t flags = 0;
  uint32_t code_page = CP_UTF16;
};
// `cb` is the buffer's size in bytes; the text is cut to fit with its NUL.
struct GetTextEx {
  uint32_t cb = 0;
  uint32_t flags = 0;
  uint32_t code_page = CP_UTF16;
  const char* default_char = nullptr;
  int32_t* used_default_char = nullptr;
};
// Code page 1200: the text is char16_t; any other: UTF-8.
struct SetTextEx {
  uint32_t flags = 0;
  uint32_t code_page = CP_UTF16;
};
struct NmHdr {
  Hwnd hwnd_from{};
  uintptr_t id_from = 0;
  uint32_t code = 0;
};
struct EnLink {
  NmHdr nmhdr;
  uint32_t msg = 0;
  vq::win::WParam wparam = 0;
  vq::win::LParam lparam = 0;
  CharRange chrg;
};
struct ReqResize {
  NmHdr nmhdr;
  Rect rc;
};

}  // namespace zuruva
