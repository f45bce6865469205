// The binary interface between the previewer and its plug-in libOfficeViewer.so,
// shared by the plug-in and every program that loads it.
//
// The library exports two C functions (and nothing else):
//   HRESULT DllGetViewPlugin(IViewPlugin** out)
//     a new view object with one reference; E_OUTOFMEMORY when none can be
//     made. *out is null first.
//   HRESULT DllCanUnloadNow()
//     S_OK when no view object and no preview worker is left, so the library
//     may be unloaded; S_FALSE otherwise.
//
// Objects follow the binary conventions of COM: an object starts with a
// pointer to its table of functions, and every function takes the object
// first. The tables below are those tables, in slot order; the slot order is
// part of the interface and pinned by the static_asserts. Nothing throws
// across this boundary.
//
// Threads: a view object is used on the previewer's user-interface thread,
// which must pump its messages: the preview window lives there, and the
// plug-in's notifications arrive there as posted messages. The plug-in reads
// a stream on a worker thread of its own, so a stream's functions must be
// callable from any thread (one call at a time).
//
// Windows are those of the previewer's windowing layer (platform/window,
// vq::win::Hwnd values), which the previewer exports to the plug-in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/result/hresult.h"

namespace vq::office {

using platform::E_FAIL;
using platform::E_INVALIDARG;
using platform::E_NOINTERFACE;
using platform::E_OUTOFMEMORY;
using platform::HRESULT;
using platform::S_FALSE;
using platform::S_OK;

// The HRESULTs of ERROR_NOT_ENOUGH_MEMORY and ERROR_INSUFFICIENT_BUFFER.
inline constexpr HRESULT E_NOT_ENOUGH_MEMORY = static_cast<HRESULT>(0x80070008);
inline constexpr HRESULT E_NOT_SUFFICIENT_BUFFER = static_cast<HRESULT>(0x8007007A);

struct Guid {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
};
static_assert(sizeof(Guid) == 16);

inline bool operator==(const Guid& a, const Guid& b) {
  if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3)
    return false;
  for (int i = 0; i < 8; ++i) {
    if (a.data4[i] != b.data4[i])
      return false;
  }
  return true;
}

// {00000000-0000-0000-C000-000000000046}
inline constexpr Guid kIidUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {D9091887-5ECB-440A-B961-A204C3A74D6A}
inline constexpr Guid kIidViewPlugin = {0xD9091887, 0x5ECB, 0x440A, {0xB9, 0x61, 0xA2, 0x04, 0xC3, 0xA7, 0x4D, 0x6A}};

// A rectangle in the parent window's client coordinates; right and bottom
// are exclusive.
struct ViewRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};
static_assert(sizeof(ViewRect) == 16);

// A window of the previewer's windowing layer (the value of a vq::win::Hwnd);
// 0 is no window.
using ViewWindow = uint64_t;

// Where a seek counts from.
inline constexpr uint32_t kSeekSet = 0;
inline constexpr uint32_t kSeekCurrent = 1;
inline constexpr uint32_t kSeekEnd = 2;

// The document content the previewer may hand over instead of a path: the
// part of a stream the plug-in reads.
struct IViewStream;
struct IViewStreamTable {
  HRESULT (*QueryInterface)(IViewStream* self, const Guid* iid, void** out);
  uint32_t (*AddRef)(IViewStream* self);
  uint32_t (*Release)(IViewStream* self);
  // Reads up to `count` bytes at the position and moves it past them;
  // *done (may be null) gets the number read, fewer than asked only at the
  // end. A failure is negative.
  HRESULT (*Read)(IViewStream* self, void* buffer, uint32_t count, uint32_t* done);
  // Moves the position by `move` from `origin` (kSeek...); *position (may be
  // null) gets the new one.
  HRESULT (*Seek)(IViewStream* self, int64_t move, uint32_t origin, uint64_t* position);
  // The stream's whole length in bytes.
  HRESULT (*Size)(IViewStream* self, uint64_t* size);
};
struct IViewStream {
  const IViewStreamTable* table;
};
static_assert(offsetof(IViewStreamTable, Read) == 3 * sizeof(void*));
static_assert(offsetof(IViewStreamTable, Size) == 5 * sizeof(void*));
static_assert(sizeof(IViewStreamTable) == 6 * sizeof(void*));

// One document view. Results: S_OK; S_FALSE where a call changes nothing
// (a second Show); E_INVALIDARG for a null argument that matters.
struct IViewPlugin;
struct IViewPluginTable {
  // kIidViewPlugin and kIidUnknown give the object with a new reference;
  // anything else E_NOINTERFACE. *out is null first.
  HRESULT (*QueryInterface)(IViewPlugin* self, const Guid* iid, void** out);
  uint32_t (*AddRef)(IViewPlugin* self);
  // The release that reaches 0 destroys the object (slot 12).
  uint32_t (*Release)(IViewPlugin* self);
  // Copies ".docx;.pptx;.xlsx;.doc;.ppt;.xls" and its terminator (33
  // characters). E_INVALIDARG for a null buffer or a capacity of 0 or less;
  // a shorter buffer is left untouched with E_NOT_SUFFICIENT_BUFFER.
  HRESULT (*GetSupportedExtensions)(IViewPlugin* self, char16_t* buffer, int32_t capacity);
  // The document's extension with its dot (".docx"), copied.
  HRESULT (*SetExtension)(IViewPlugin* self, const char16_t* extension);
  // Where the preview goes. A null window or rectangle changes nothing and
  // answers S_OK; otherwise a shown preview moves into that window.
  HRESULT (*SetParent)(IViewPlugin* self, ViewWindow parent, const ViewRect* rect);
  HRESULT (*SetRect)(IViewPlugin* self, const ViewRect* rect);
  // Starts the preview of the document set; S_FALSE when one is shown
  // already or parent, extension or document is missing.
  HRESULT (*Show)(IViewPlugin* self);
  // Ends the preview and forgets the document; the object stays usable.
  HRESULT (*Close)(IViewPlugin* self);
  // The document's content, kept with a reference; the second argument is
  // not used.
  HRESULT (*SetStream)(IViewPlugin* self, IViewStream* stream, uint32_t unused);
  // The document's path (UTF-16), copied; a path wins over a stream.
  HRESULT (*SetFilePath)(IViewPlugin* self, const char16_t* path, uint32_t unused);
  // The previewer's notification: the preview posts (message, the token's
  // low bits, 0) to the parent window when it is on screen, and at its end
  // (message, token, 1) when nothing could be shown, else (message, token, 0).
  HRESULT (*SetOptions)(IViewPlugin* self, uint64_t token, uint32_t message);
  // Closes and frees the object; called by the last Release.
  void (*Destroy)(IViewPlugin* self);
};
struct IViewPlugin {
  const IViewPluginTable* table;
};
static_assert(offsetof(IViewPluginTable, QueryInterface) == 0 * sizeof(void*));
static_assert(offsetof(IViewPluginTable, GetSupportedExtensions) == 3 * sizeof(void*));
static_assert(offsetof(IViewPluginTable, SetExtension) == 4 * sizeof(void*));
static_assert(offsetof(IViewPluginTable, SetParent) == 5 * sizeof(void*));
static_assert(offsetof(IViewPluginTable, SetRect) == 6 * sizeof(void*));
static_assert(offsetof(IViewPluginTable, Show) == 7 * sizeof(void*));
static_assert(offsetof(IViewPluginTable, Close) == 8 * sizeof(void*));
static_assert(offsetof(IViewPluginTable, SetStream) == 9 * sizeof(void*));
static_assert(offsetof(IViewPluginTable, SetFilePath) == 10 * sizeof(void*));
static_assert(offsetof(IViewPluginTable, SetOptions) == 11 * sizeof(void*));
static_assert(offsetof(IViewPluginTable, Destroy) == 12 * sizeof(void*));
static_assert(sizeof(IViewPluginTable) == 13 * sizeof(void*));

inline constexpr char16_t kSupportedExtensions[] = u".docx;.pptx;.xlsx;.doc;.ppt;.xls";
static_assert(sizeof(kSupportedExtensions) / sizeof(char16_t) == 33);

}  // namespace vq::office

extern "C" {
typedef vq::office::HRESULT (*DllGetViewPluginFn)(vq::office::IViewPlugin** out);
typedef vq::office::HRESULT (*DllCanUnloadNowFn)();
}
