// What the main window asks of the system at start-up, behind functions a
// test can replace: the Windows version the program refuses (XP and Server
// 2003) and the TRIM state of the drives. The defaults ask the system:
// Linux has no Windows version (nothing is refused; a kernel release such
// as 5.10 is no Windows version), and the TRIM answers come from
// mainapp/scancore/trim_utils.h. UI thread; the main window copies
// disable_system_trim and runs it on DISK, since it waits for the
// administrator's answer.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mainapp/scancore/trim_utils.h"

struct WindowsVersion {
  int major = 0;
  int minor = 0;
};

struct SystemProbes {
  std::function<std::optional<WindowsVersion>()> windows_version;
  std::function<std::vector<std::u16string>()> physical_drives;
  std::function<bool(std::u16string_view)> device_trim_enabled;
  std::function<bool()> system_trim_enabled;
  // Switches TRIM off; what still sends it afterwards.
  std::function<SsdTrimState()> disable_system_trim;
};

const SystemProbes& GetSystemProbes();
// Replaces the probes that are set in `probes`; an empty record restores
// the system's.
void SetSystemProbesForTesting(const SystemProbes& probes);

// Windows XP and Server 2003: major 5, minor 1 or more.
bool IsRefusedWindowsVersion(const std::optional<WindowsVersion>& version);
