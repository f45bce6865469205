// Where the main window joins the result views (mainapp/results) to the
// scan page it composes: the by-type and by-path views in the result page's
// "file_type_result" and "file_path_result" boxes, their select-info notices
// passed on to the bottom bar, and their checked files as what the recover
// button recovers. The search view joins here as it comes. UI thread only.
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
