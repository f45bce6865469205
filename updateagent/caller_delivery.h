// How the agent's messages reach a caller's window.
//
// The agent keeps its own windows on its own thread, apart from the window
// system of the program that loaded it, so a caller's window handle means
// nothing to it directly. A caller's window is reached the way a window of
// another process is (platform/window/remote_window.h): through the window
// server of the caller's process, which must serve its windows
// (serve_remote_windows); a window takes only the messages and copy kinds it
// declared (set_remote_message_filter). Only messages from WM_USER up can be
// posted.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "platform/window/win_types.h"

// Posts (message, wparam, lparam) to a caller's window; false when it was
// not delivered.
using CallerPoster = std::function<bool(vq::win::Hwnd, uint32_t, vq::win::WParam, vq::win::LParam)>;

// Sends WM_COPYDATA (dw_data, bytes) to a caller's window and waits at most
// `timeout_ms` for it; false when it was not delivered in time.
using CopyDataSender = std::function<bool(vq::win::Hwnd, uintptr_t, std::span<const uint8_t>, uint32_t)>;

// The poster and the copy-data sender of the agent: a window of this
// process, through its window server.
CallerPoster ProcessCallerPoster();
CopyDataSender ProcessCopyDataSender();
