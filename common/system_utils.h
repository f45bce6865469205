// Small system services several windows and workers share: named shared
// memory, running a program and waiting for it, bringing a window to the
// front, a window's task-bar identity, a device's disk number and the
// 64-bit test. Image size and fitting are in image_fit.h.
//
// The operating system is reached through the platform layer: shared memory
// is private to the user (platform/ipc/shared_memory_file.h), programs start
// from an argument vector (platform/process/run_process.h), windows are
// platform/window windows. Any thread, except the window functions, which
// belong to the UI thread. Nothing throws.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ipc/shared_memory_file.h"
#include "platform/window/win_types.h"

// A named block of memory another process of this user can open by name.
// Destruction unmaps it and gives the name up.
class SharedMemory {
 public:
  // With a non-zero size and a non-empty name: releases any earlier block
  // and makes a fresh one of exactly `size` bytes (at most
  // vq::platform::SharedMemoryFile::kMaxSize); true when it exists.
  // Otherwise false, and an earlier block stays as it was.
  bool Create(uint32_t size, std::u16string_view name);
  // The reading side: the block another process created, when it holds at
  // most `max_size` bytes; true when opened. Releases any earlier block.
  bool Open(std::u16string_view name, uint32_t max_size);
  // The whole block, mapped on the first call, the same address afterwards;
  // null without a block.
  void* Map();
  uint32_t GetSize() const { return block_.size(); }
  const std::u16string& GetName() const { return name_; }

 private:
  vq::platform::SharedMemoryFile block_;
  std::u16string name_;
};

// A new zero-filled array of the text's bytes and one zero more; `length`
// gets that size. Null (and `length` untouched) when memory is short.
std::unique_ptr<char[]> CopyStringToBuffer(std::string_view text, uint32_t* length);

inline constexpr uint32_t kWaitInfinite = 0xFFFFFFFF;
inline constexpr uint32_t kStillActive = 259;

// Starts `file` with `parameters`, one element per argument (never a shell
// line); `file` without a '/' is searched in PATH. Waits up to `timeout_ms`
// (kWaitInfinite: until it ends), then stores its exit code in `exit_code`
// when one is given: kStillActive when it is still running (it keeps
// running). A program that cannot start leaves `exit_code` untouched. The
// show command has no meaning here. Always 1.
int RunProcessAndWait(std::u16string_view file, const std::vector<std::u16string>& parameters, int show_command,
                      uint32_t timeout_ms, uint32_t* exit_code);

// Restores a minimised window, shows it, makes it the foreground and active
// window and puts it on top. Nothing for a null window.
void ForceForegroundWindow(vq::win::Hwnd hwnd);

// The task bar groups a program's windows by the class hint the display
// gets for every window of the program, which cannot be pinned apart; so an
// explicit identity changes nothing. True for a live window, false otherwise.
bool SetWindowAppUserModelId(vq::win::Hwnd hwnd, std::u16string_view identity);

// The number of the disk that holds a device ("\\.\C:", "\\.\PhysicalDrive1"
// or a Linux path); -1 when it has none (platform/device/device_number.h).
int GetStorageDeviceNumber(std::u16string_view device_path);

// This program is a native x86-64 process.
bool IsNative64BitProcess();
