#include "officeviewer/view_plugin_object.h"

#include <atomic>
#include <new>
#include <string>
#include <type_traits>

#include "officeviewer/office_window.h"
#include "officeviewer/plugin_module.h"
#include "officeviewer/stream_copy.h"
#include "platform/text/utf.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"

namespace vq::office {

namespace {

using win::Hwnd;

struct ViewPlugin;

// The object pointer the previewer holds, with the way back to the object.
struct Face {
  IViewPlugin face;
  ViewPlugin* self;
};
static_assert(std::is_standard_layout_v<Face>);

struct ViewPlugin {
  Face face{};
  std::atomic<uint32_t> references{1};
  Hwnd parent;
  ViewRect rect{};
  Hwnd window;
  StreamRef stream;
  std::u16string path;
  std::u16string extension;
  uint64_t token = 0;
  uint32_t message = 0;
};

ViewPlugin* self_of(IViewPlugin* face) { return reinterpret_cast<Face*>(face)->self; }

// Runs a method body; nothing thrown inside leaves the library.
template <typename Body>
HRESULT guarded(Body body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

win::Rect to_rect(const ViewRect& r) { return win::Rect{r.left, r.top, r.right, r.bottom}; }

bool has_window(const ViewPlugin& self) { return self.window && win::is_window(self.window); }

void move_window_to(const ViewPlugin& self) {
  win::set_window_pos(self.window, Hwnd{}, self.rect.left, self.rect.top, self.rect.right - self.rect.left,
                      self.rect.bottom - self.rect.top, win::SWP_NOACTIVATE | win::SWP_NOZORDER);
}

HRESULT QueryInterface(IViewPlugin* face, const Guid* iid, void** out) {
  if (out == nullptr)
    return E_INVALIDARG;
  *out = nullptr;
  if (iid == nullptr)
    return E_INVALIDARG;
  if (!(*iid == kIidViewPlugin) && !(*iid == kIidUnknown))
    return E_NOINTERFACE;
  face->table->AddRef(face);
  *out = face;
  return S_OK;
}

uint32_t AddRef(IViewPlugin* face) { return self_of(face)->references.fetch_add(1) + 1; }

uint32_t Release(IViewPlugin* face) {
  const uint32_t left = self_of(face)->references.fetch_sub(1) - 1;
  if (left == 0)
    face->table->Destroy(face);
  return left;
}

HRESULT GetSupportedExtensions(IViewPlugin*, char16_t* buffer, int32_t capacity) {
  constexpr int32_t kNeeded = sizeof(kSupportedExtensions) / sizeof(char16_t);
  if (buffer == nullptr || capacity <= 0)
    return E_INVALIDARG;
  // The list is never cut short: a short buffer stays as it was.
  if (capacity < kNeeded)
    return E_NOT_SUFFICIENT_BUFFER;
  std::copy_n(kSupportedExtensions, kNeeded, buffer);
  return S_OK;
}

HRESULT SetExtension(IViewPlugin* face, const char16_t* extension) {
  if (extension == nullptr)
    return E_INVALIDARG;
  return guarded([&] {
    self_of(face)->extension = text::u16_from(extension);
    return S_OK;
  });
}

HRESULT SetFilePath(IViewPlugin* face, const char16_t* path, uint32_t) {
  if (path == nullptr)
    return E_INVALIDARG;
  return guarded([&] {
    self_of(face)->path = text::u16_from(path);
    return S_OK;
  });
}

HRESULT SetStream(IViewPlugin* face, IViewStream* stream, uint32_t) {
  if (stream == nullptr)
    return E_INVALIDARG;
  self_of(face)->stream = StreamRef(stream);
  return S_OK;
}

HRESULT SetParent(IViewPlugin* face, ViewWindow parent, const ViewRect* rect) {
  if (parent == 0 || rect == nullptr)
    return S_OK;
  ViewPlugin& self = *self_of(face);
  self.parent = Hwnd{parent};
  self.rect = *rect;
  if (has_window(self)) {
    if (win::get_parent(self.window) != self.parent)
      win::set_parent(self.window, self.parent);
    move_window_to(self);
  }
  return S_OK;
}

HRESULT SetRect(IViewPlugin* face, const ViewRect* rect) {
  if (rect == nullptr)
    return E_INVALIDARG;
  ViewPlugin& self = *self_of(face);
  self.rect = *rect;
  if (has_window(self))
    move_window_to(self);
  return S_OK;
}

HRESULT SetOptions(IViewPlugin* face, uint64_t token, uint32_t message) {
  self_of(face)->token = token;
  self_of(face)->message = message;
  return S_OK;
}

HRESULT Show(IViewPlugin* face) {
  ViewPlugin& self = *self_of(face);
  if (has_window(self))
    return S_FALSE;
  return guarded([&] {
    std::unique_ptr<OfficeWindow> window = OfficeWindow::Make();
    if (!window)
      return E_NOT_ENOUGH_MEMORY;
    const Hwnd hwnd = window->Create(self.parent, to_rect(self.rect), self.path, self.stream, self.extension,
                                     self.token, self.message);
    if (!hwnd)
      return S_FALSE;
    [[maybe_unused]] OfficeWindow* owns_itself = window.release();
    self.window = hwnd;
    move_window_to(self);
    return S_OK;
  });
}

HRESULT Close(IViewPlugin* face) {
  ViewPlugin& self = *self_of(face);
  self.stream.reset();
  self.path.clear();
  self.extension.clear();
  if (has_window(self))
    win::destroy_window(self.window);
  self.window = Hwnd{};
  return S_OK;
}

void Destroy(IViewPlugin* face) {
  Close(face);
  delete self_of(face);
  view_object_destroyed();
}

constexpr IViewPluginTable kTable = {QueryInterface, AddRef,    Release,     GetSupportedExtensions,
                                     SetExtension,   SetParent, SetRect,     Show,
                                     Close,          SetStream, SetFilePath, SetOptions,
                                     Destroy};

}  // namespace

IViewPlugin* create_view_plugin() {
  auto* self = new (std::nothrow) ViewPlugin();
  if (self == nullptr)
    return nullptr;
  self->face = Face{IViewPlugin{&kTable}, self};
  view_object_created();
  return &self->face.face;
}

}  // namespace vq::office
