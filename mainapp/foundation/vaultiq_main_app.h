// The main program's application object: one process-wide instance that
// holds what several parts share while the program runs: the parsed command
// line, the main window's handle, the usage-event prefix and the texts the
// main window keeps, and the message loop's idle handler.
//
// The accessors live here and may be called from any thread: the window
// handle and the texts are guarded (workers read the handle to send their
// messages; before the main window exists it is null and such messages are
// lost). The options are set once on the UI thread before any worker starts
// and only read afterwards.
//
// Run and InitUiResources, the start-up and shutdown sequence, are defined
// with the program's entry (mainapp/app), which also defines the services
// and configuration they take.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "mainapp/foundation/thread_pool.h"
#include "platform/window/win_types.h"

class AppServices;
struct AppConfig;

class VaultiqMainApp {
 public:
  static VaultiqMainApp& GetInstance();

  // Brings the program up, runs the message loop and takes it down again;
  // the exit code is the wParam of the WM_QUIT that ended the loop, 0 when no
  // loop ran. `arguments` are main's arguments, the program path first.
  int Run(const std::vector<std::u16string>& arguments, AppServices& services, const AppConfig& config);
  // Opens the skin and starts the UI framework; true.
  bool InitUiResources();

  vq::win::Hwnd GetMainHwnd() const { return vq::win::Hwnd{main_window_.load()}; }
  void SetMainHwnd(vq::win::Hwnd hwnd) { main_window_.store(hwnd.value); }

  // main's arguments, the program path first (what the command line was).
  const std::vector<std::u16string>& GetArguments() const { return arguments_; }
  void SetArguments(std::vector<std::u16string> arguments) { arguments_ = std::move(arguments); }
  const OptionsMap& GetOptions() const { return options_; }
  void SetOptions(OptionsMap options) { options_ = std::move(options); }
  // "logs" holds exactly "true": the result model logs its per-item work.
  bool IsLogsEnabled() const { return ::IsLogsEnabled(options_); }

  std::u16string GetUsageEventPrefix() const;
  void SetUsageEventPrefix(std::u16string prefix);
  // The usage-event detail: the drive letter a scan start's click event
  // carries; a mode switch and going home empty it.
  std::u16string GetSecondText() const;
  void SetSecondText(std::u16string text);
  uint8_t GetFlag() const { return flag_.load(); }
  void SetFlag(uint8_t flag) { flag_.store(flag); }

  VaultiqMainIdle& Idle() { return idle_; }

 private:
  std::atomic<uint8_t> flag_{0};
  mutable std::mutex texts_lock_;
  std::u16string usage_event_prefix_;
  std::u16string second_text_;
  std::vector<std::u16string> arguments_;
  OptionsMap options_;
  std::atomic<uint64_t> main_window_{0};
  VaultiqMainIdle idle_;
};
