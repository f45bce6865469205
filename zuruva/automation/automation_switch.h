// The "zuruva.ini" switch of the automation providers and the automation
// host (zuruva_automation.h declares the questions applications ask).
//
// The file beside the program is consulted only when it exists: the key
// "uiautomation" of the section named after the program's file, then the
// same key of the section "*", which overrides it; on when the result is
// not 0. Read once per process, at the first question.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/ini/ini_file.h"
#include "zuruva_automation.h"

namespace zuruva {

inline constexpr const char* kAutomationIniName = "zuruva.ini";

bool ReadUiAutomationSwitch(const vq::platform::IniFile& ini, std::u16string_view program_file);
// The switch for the program at `program_path`: off without a readable file.
bool ReadUiAutomationSwitchBeside(const std::filesystem::path& program_path);

// Tests: what IsUiAutomationOn answers from now on; nullopt makes the next
// question read the file again.
void SetUiAutomationSwitchForTesting(std::optional<bool> on);

}  // namespace zuruva
