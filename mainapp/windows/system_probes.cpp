#include "mainapp/windows/system_probes.h"

namespace {

SystemProbes SystemDefaults() {
  SystemProbes probes;
  probes.windows_version = [] { return std::optional<WindowsVersion>(); };
  probes.physical_drives = [] { return EnumPhysicalDrives(); };
  probes.device_trim_enabled = [](std::u16string_view path) { return IsDeviceTrimEnabled(path); };
  probes.system_trim_enabled = [] { return IsSsdTrimEnabled(); };
  probes.disable_system_trim = [] {
    (void)DisableSsdTrim();
    return ReadSsdTrimState();
  };
  return probes;
}

SystemProbes& Probes() {
  static SystemProbes probes = SystemDefaults();
  return probes;
}

}  // namespace

const SystemProbes& GetSystemProbes() { return Probes(); }

void SetSystemProbesForTesting(const SystemProbes& probes) {
  SystemProbes merged = SystemDefaults();
  if (probes.windows_version)
    merged.windows_version = probes.windows_version;
  if (probes.physical_drives)
    merged.physical_drives = probes.physical_drives;
  if (probes.device_trim_enabled)
    merged.device_trim_enabled = probes.device_trim_enabled;
  if (probes.system_trim_enabled)
    merged.system_trim_enabled = probes.system_trim_enabled;
  if (probes.disable_system_trim)
    merged.disable_system_trim = probes.disable_system_trim;
  Probes() = merged;
}

bool IsRefusedWindowsVersion(const std::optional<WindowsVersion>& version) {
  return version && version->major == 5 && version->minor >= 1;
}
