// Finding and stopping the product's running programs of this user, by the
// program file they run, through /proc.
//
// A process's program is the target of /proc/<pid>/exe; a program whose file
// was replaced or deleted while it runs reads as its old path and still
// counts. Paths compare after symbolic links and "." and ".." are resolved.
// Only processes owned by this user are looked at.
//
// Stopping is SIGKILL through a pidfd opened before the program is checked
// once more, so a pid reused by another process in between is never hit.
// Any thread; nothing throws.
#pragma once

#include <chrono>
#include <map>
#include <string>

namespace vq::platform {

// The program of a process; empty when it cannot be read.
std::string process_image_path(int pid);

// Both name the same file.
[[nodiscard]] bool is_same_path(const std::string& a, const std::string& b);

// Fills `found` (pid -> program) with this user's processes running `path`;
// false when the path is empty or names no file, or when none runs it.
[[nodiscard]] bool find_processes_by_path(const std::string& path, std::map<int, std::string>& found);

// Kills the processes that still run the program they were found with, and
// waits until they have ended, at most `wait` in all. True when every one
// has ended.
[[nodiscard]] bool terminate_processes(const std::map<int, std::string>& processes, std::chrono::milliseconds wait);

}  // namespace vq::platform
