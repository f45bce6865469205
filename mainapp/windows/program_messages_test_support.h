// Tests only: the main program's own messages from WM_USER up, which its
// windows take from its own threads and windows, several with pointers, so
// that its tests can show that another process gets none of them through
// with a wild pointer (the previewer's three included).
#pragma once

#include "mainapp/scancore/main_window_messages.h"
#include "mainapp/scancore/previewer.h"
#include "mainapp/windows/main_wnd.h"
#include "mainapp/windows/select_recv_folder_wnd.h"
#include "platform/window/remote_window_test_support.h"
#include "userpipe/pipe_endpoint.h"

namespace vq::testing {

inline constexpr vq::win::testing::NamedMessage kMainProgramMessages[] = {
    {"WM_DISK_INFO_LOADED", WM_DISK_INFO_LOADED},
    {"WM_START_SCAN_WITH_PARAM", WM_START_SCAN_WITH_PARAM},
    {"WM_SCAN_PROGRESS", WM_SCAN_PROGRESS},
    {"WM_SCAN_STATE_CHANGED", WM_SCAN_STATE_CHANGED},
    {"WM_SCAN_DATA_CLEAR", WM_SCAN_DATA_CLEAR},
    {"WM_RECOVERY_PROGRESS", WM_RECOVERY_PROGRESS},
    {"WM_FILTER_RESET", WM_FILTER_RESET},
    {"WM_EXCUTE_VOLUME_SCAN", WM_EXCUTE_VOLUME_SCAN},
    {"WM_RECOVER_FILE_LIST", WM_RECOVER_FILE_LIST},
    {"WM_START_SCAN_WITH_KEY", WM_START_SCAN_WITH_KEY},
    {"WM_SCAN_DATA_ARRIVED", WM_SCAN_DATA_ARRIVED},
    {"WM_REFRESH_DISK_INFO", WM_REFRESH_DISK_INFO},
    {"WM_THUMB_RENDER_REQUEST", WM_THUMB_RENDER_REQUEST},
    {"WM_RESULTS_CLOSED", WM_RESULTS_CLOSED},
    {"WM_VDS_CHANGED", WM_VDS_CHANGED},
    {"WM_RECV_PATH_TYPE", WM_RECV_PATH_TYPE},
    {"the progress window's bring to front", 0x2403},
    {"WM_CANCEL_RECV_FOLDER", WM_CANCEL_RECV_FOLDER},
    {"WM_THUMB_RENDER_FINISH", WM_THUMB_RENDER_FINISH},
    {"WM_TELEMETRY_EVENT", WM_TELEMETRY_EVENT},
    {"WM_APP_SHOW_SCAN_TIPS", WM_APP_SHOW_SCAN_TIPS},
    {"WM_PIPE_IO_COMPLETE", roro_vov_ozo::WM_PIPE_IO_COMPLETE},
    {"a task runner's wake-up", vq::win::WM_APP},
};

}  // namespace vq::testing
