// The worker thread of a preview window. It waits for the job, then runs the
// preview:
//   1. the document: the path given, or else a copy of the stream made in a
//      job folder (documents above the size limit are refused);
//   2. LibreOffice turns it into PDF in the job folder, within a time limit;
//   3. poppler renders the pages near the view into the window's canvas, and
//      the worker shows the window and tells the previewer (message, token, 0);
//   4. until the window is destroyed (WM_QUIT) it renders again when the view
//      is resized (WM_SIZE) or scrolled (kRenderPagesMessage);
//   5. it removes the job folder and posts the final (message, token, 0 when
//      the preview was shown, else 1) to the window's parent: the parent it has
//      while it exists, else the one it had when it was destroyed.
// A job whose window went before the worker took it ends without a word. The
// worker leaves its wait once the window object is gone (quit).
#pragma once

#include <memory>

#include "officeviewer/preview_job.h"

namespace vq::office {

void run_preview_worker(std::shared_ptr<PreviewJob> job);

}  // namespace vq::office
