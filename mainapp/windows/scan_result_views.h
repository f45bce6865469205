// Where the main window joins the result views (mainapp/results) to the
// scan page it composes: the by-type view in the result page's
// "file_type_result" box, its select-info notice passed on to the bottom
// bar, and its checked files as what the recover button recovers. The
// by-path and search views join here as they come. UI thread only.
#pragma once

#include <optional>

#include "mainapp/windows/recovery_start.h"

namespace zuruva {
class tinywin;
}
class MainWndScanResult;

// Builds the views into `page` (once per page) and makes recovery take
// their checked files.
void HostResultViews(zuruva::tinywin& wnd, MainWndScanResult& page);

// Recovery's source: the checked files of the view of `show_type` on the
// main window's scan page; nothing without such a view.
std::optional<CheckedSelection> CheckedFilesOfShownView(int show_type);
