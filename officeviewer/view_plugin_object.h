// The plug-in's view object, which implements IViewPlugin (view_plugin.h):
// it keeps what the previewer sets and, between Show and Close, one preview
// window (office_window.h). Used on the previewer's user-interface thread;
// only its reference count may change on any thread.
#pragma once

#include "officeviewer/view_plugin.h"

namespace vq::office {

// A new view object with one reference, counted among the library's live
// objects until its last release; null when memory is short.
IViewPlugin* create_view_plugin();

}  // namespace vq::office
