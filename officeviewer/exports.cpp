// The library's two exports (view_plugin.h); nothing else leaves it
// (office_viewer.map).
#include "officeviewer/plugin_module.h"
#include "officeviewer/view_plugin.h"
#include "officeviewer/view_plugin_object.h"

using vq::office::HRESULT;
using vq::office::IViewPlugin;

extern "C" __attribute__((visibility("default"))) HRESULT DllGetViewPlugin(IViewPlugin** out) noexcept {
  if (out == nullptr)
    return vq::office::E_INVALIDARG;
  *out = vq::office::create_view_plugin();
  return *out != nullptr ? vq::office::S_OK : vq::office::E_OUTOFMEMORY;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() noexcept {
  return vq::office::library_can_unload() ? vq::office::S_OK : vq::office::S_FALSE;
}
