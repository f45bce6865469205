// The library's own state: the count of live view objects, and the preview
// worker threads, which run the library's code and so keep it from being
// unloaded until they have left. Any thread.
#pragma once

#include <functional>

namespace vq::office {

void view_object_created();
void view_object_destroyed();

// Runs `body` on a new worker thread named "OfficeViewer"; false when no
// thread can be had.
bool start_worker_thread(std::function<void()> body);

// True when no view object is alive and every worker thread has left (the
// ones that finished are joined here, so none is still on its way out).
bool library_can_unload();

}  // namespace vq::office
