// The "zuruva.ini" switch, read once per process, and the host slot.
#include "zuruva/automation/automation_switch.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/text/utf.h"
#include "zuruva_automation.h"

namespace zuruva {

namespace {

std::mutex switch_lock;
std::optional<bool> switch_state;
IUiaHost* uia_host = nullptr;

std::filesystem::path ProgramPath() {
  std::error_code error;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : program;
}

}  // namespace

bool ReadUiAutomationSwitch(const vq::platform::IniFile& ini, std::u16string_view program_file) {
  int value = ini.get_int(program_file, u"uiautomation", 0);
  value = ini.get_int(u"*", u"uiautomation", value);
  return value != 0;
}

bool ReadUiAutomationSwitchBeside(const std::filesystem::path& program_path) {
  // Never a file of the working folder.
  if (!program_path.is_absolute())
    return false;
  vq::platform::IniFile ini;
  const std::string path = (program_path.parent_path() / kAutomationIniName).string();
  if (vq::platform::IniFile::load(path, &ini) != vq::platform::IniFile::LoadStatus::Ok)
    return false;
  return ReadUiAutomationSwitch(ini, vq::text::from_utf8(program_path.filename().string()));
}

bool IsUiAutomationOn() {
  const std::lock_guard<std::mutex> hold(switch_lock);
  if (!switch_state)
    switch_state = ReadUiAutomationSwitchBeside(ProgramPath());
  return *switch_state;
}

void SetUiAutomationSwitchForTesting(std::optional<bool> on) {
  const std::lock_guard<std::mutex> hold(switch_lock);
  switch_state = on;
}

void SetUiaHost(IUiaHost* host) { uia_host = host; }

IUiaHost* GetUiaHost() { return uia_host; }

}  // namespace zuruva
