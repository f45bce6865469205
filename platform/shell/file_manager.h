// Showing files in the desktop's file manager, in place of opening Explorer
// with an item selected: the freedesktop FileManager1 interface
// (org.freedesktop.FileManager1.ShowItems) on the session bus, which opens
// each file's folder with the file selected.
//
// Any thread; the call waits at most kFileManagerReplyMs for the answer.
// Nothing throws.
#pragma once

#include <string>
#include <vector>

namespace vq::platform {

inline constexpr int kFileManagerReplyMs = 5000;

// "file://" and the absolute path with every byte outside the unreserved
// characters and "/" percent-escaped.
std::string file_uri(const std::string& absolute_path);

// True when a file manager on the bus took the request. `bus_address` empty:
// the session bus of the environment. Relative paths are refused.
bool show_items_in_file_manager(const std::vector<std::string>& absolute_paths, const std::string& bus_address = {});

}  // namespace vq::platform
