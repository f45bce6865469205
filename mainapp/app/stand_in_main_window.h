// A stand-in for the main window until the real one is built: a plain
// window of the main window's class that does what the rest of the program
// needs of the main window now, and nothing more.
//
// - One per user session: createMainWindow hands this process's command line
//   to a main window that already runs (in this or another process, through
//   platform/window/remote_window.h) and answers false; otherwise it holds
//   the instance lock, creates the window, stores its handle in the
//   application object and answers true.
// - WM_COPYDATA with the command line of a later start: logged, the window
//   restored and brought to the front.
// - WM_SCAN_STATE_CHANGED, WM_SCAN_DATA_ARRIVED, WM_SCAN_DATA_CLEAR: handed
//   to the scan-state hub as the main window does.
// - The disk model: asked for the machine's disks when the window is made
//   and on every WM_VDS_CHANGED (EnumVdsToJson, on DISK); the document it
//   sends back (WM_COPYDATA COPYDATA_DISK_INFO) goes to GetDisksInfo.
// - Closing it ends the message loop with exit code 0.
// It paints itself one plain colour. UI thread.
#pragma once

#include <cstdint>

#include "platform/window/win_types.h"

bool createMainWindow();

// The stand-in's window procedure (tests drive it directly).
vq::win::LResult StandInMainWindowProc(vq::win::Hwnd hwnd, uint32_t message, vq::win::WParam wparam,
                                       vq::win::LParam lparam);

inline constexpr char16_t kInstanceLockName[] = u"7BA7ACB6-0127-2455-FE1E-583822C75325";
inline constexpr char16_t kMainWindowAppId[] = u"14ACA47A-E964-4403-92B5-3647474C17D3";
inline constexpr uint32_t kHandOverTimeoutMs = 3000;
