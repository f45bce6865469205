// The window messages and classes through which the scan core, the disk
// model and the previewer reach the main program's windows, with their
// numbers; the windows themselves handle them.
#pragma once

#include <cstdint>

// Posted or sent to the main window.
inline constexpr uint32_t WM_DISK_INFO_LOADED = 0x1400;
inline constexpr uint32_t WM_START_SCAN_WITH_PARAM = 0x1401;
inline constexpr uint32_t WM_SCAN_PROGRESS = 0x1402;       // wparam percent
inline constexpr uint32_t WM_SCAN_STATE_CHANGED = 0x1403;  // wparam a ScanState
inline constexpr uint32_t WM_SCAN_DATA_CLEAR = 0x1404;     // wparam 1 finished, 0 restart
inline constexpr uint32_t WM_EXCUTE_VOLUME_SCAN = 0x1407;
inline constexpr uint32_t WM_RECOVER_FILE_LIST = 0x1408;
inline constexpr uint32_t WM_START_SCAN_WITH_KEY = 0x140A;
inline constexpr uint32_t WM_SCAN_DATA_ARRIVED = 0x140B;  // sent from the SCAN thread
inline constexpr uint32_t WM_REFRESH_DISK_INFO = 0x140C;
inline constexpr uint32_t WM_VDS_CHANGED = 0x2401;
inline constexpr uint32_t WM_RECV_PATH_TYPE = 0x2402;
inline constexpr uint32_t WM_THUMB_RENDER_FINISH = 0x2406;
inline constexpr uint32_t WM_TELEMETRY_EVENT = 0x2407;

// The wparam of the WM_CLOSE the program posts its main window when the
// system asks it to end (log-out, SIGTERM): nothing is asked then. Other
// processes cannot post WM_CLOSE to the window (its allow-list).
inline constexpr uintptr_t kCloseRequestedBySystem = 1;

// Posted to the previewer's thumbnail window when the user leaves the results.
inline constexpr uint32_t WM_RESULTS_CLOSED = 0x2400;

// Posted to the recovery progress window: wparam 8 begin, 9 complete (lparam
// 0 or the engine's error), 10 abort.
inline constexpr uint32_t WM_RECOVERY_PROGRESS = 0x1405;

// Posted to a filter pop-up: return to "all" or unchecked and apply that.
inline constexpr uint32_t WM_FILTER_RESET = 0x1406;

// WM_COPYDATA kinds the main window takes (the dw_data field).
inline constexpr uintptr_t COPYDATA_COMMAND_LINE = 0x1400;  // UTF-16 with its terminating zero
inline constexpr uintptr_t COPYDATA_FILE_LIST = 0x1401;     // UTF-8 JSON
inline constexpr uintptr_t COPYDATA_DISK_INFO = 0x1402;     // UTF-8 JSON with its terminating zero

inline constexpr char16_t kMainWindowClass[] = u"_NUV_DATA_RECOVERY_MAIN_WND_CLASS_";
inline constexpr char16_t kRecoveryProgressWindowClass[] = u"_NUV_DATA_PROGRESS_WND_CLASS_";
inline constexpr char16_t kPreviewWindowClass[] = u"_NUV_DATA_PREVIEW_WND_CLASS_";
inline constexpr char16_t kSelectScanFolderWindowClass[] = u"_NUV_SELECT_SCAN_FOLDER_WND_CLASS_";
inline constexpr char16_t kSelectRecoveryFolderWindowClass[] = u"_NUV_SELECT_RECOVERY_FOLDER_WND_CLASS_";
inline constexpr char16_t kThumbnailWindowClass[] = u"_NUV_SELECT_REC_FOLDER_WND_CLASS_";
