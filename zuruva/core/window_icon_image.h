// A top-level window's desktop icon drawn from an image: a skin image (a
// path from the theme directory, as layouts name them; the archive first,
// then the disk) or an image file anywhere on the disk, its
// first frame at the image's own size (SVG at its drawing size). UI thread
// (the image cache is the UI thread's).
#pragma once

#include <string>

#include "platform/window/window_icon.h"
#include "zuruva/core/basics.h"

namespace zuruva {

class Bitmap;

// A drawn bitmap's premultiplied pixels as the straight ARGB of an icon image.
vq::win::IconImage ToIconImage(Bitmap& bitmap);

// The window's icon becomes that one image. False when the image does not
// load, is larger than an icon may be, or the window is stale.
bool SetWindowIconFromImage(Hwnd hwnd, const char16_t* skin_path);
bool SetWindowIconFromFile(Hwnd hwnd, const std::u16string& path);

}  // namespace zuruva
