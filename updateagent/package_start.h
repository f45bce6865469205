// Starting a downloaded executable package that passed its checks: the
// command line it gets from the task record, and the start itself.
//
// The parameters are one command-line text (the callers' format); they are
// cut into arguments by the Windows command-line rules and handed to the
// program as a vector, never through a shell. The package is made
// executable for its owner only and started detached from the agent.
//
// Any thread; nothing throws.
#pragma once

#include <string>

#include "updateagent/update_task_info.h"

// The browser engine's installer gets its fixed switches (with the caller's
// window as a decimal number and the install folder, made when missing) or
// the caller's parameters as they are; any other package gets "extParam"
// (else the caller's parameters) with the silent switch removed or added
// as the answer's "isSilent" says, then the tid argument.
std::u16string BuildPackageParameters(const update_interface_helper::UpdateTaskInfo& task);

// Starts the program with the parameters; false (with the errno in
// *error) when it did not start.
bool StartPackage(const std::u16string& path, const std::u16string& parameters, int* error = nullptr);
