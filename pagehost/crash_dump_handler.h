// The browser host's crash report: at a crash of any PageHost64 process a
// text dump "<tag>_<pid>.dmp" in the user's private temporary folder, handed
// to the uploader DumpSender (platform/crash/crash_handler.h). DumpSender is
// an outside program; without it nothing is installed and a crash leaves no
// dump.
//
// Results are Win32 codes. Main thread at start-up; nothing throws.
#pragma once

#include <cstdint>
#include <string>

inline constexpr char16_t kDumpSenderName[] = u"DumpSender.exe";

// Finds DumpSender with the maker-file locator (only the program's own
// folder qualifies): its error when it is not there, else InstallDumpFilter's.
uint32_t InstallCrashDumpHandler();

// 0 when installed; 87 for an empty uploader path; 183 when a handler is
// installed already (nothing changes); 1627 without a temporary folder, with
// a path too long, or when the signals cannot be set up. The uploader gets
// the dump's path, the executable's path and "1". `flags` bit 0 asks for no
// full dump: there is none here in any case.
uint32_t InstallDumpFilter(const std::u16string& uploader, uint32_t flags);
