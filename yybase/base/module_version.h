// The 64-bit version number of a module: (file version MS << 32) | file
// version LS, where MS holds major and minor and LS patch and build, each in
// 16 bits. It comes from the version note that vq_stamp_version puts into
// every product binary (in place of a version resource).
//
// The out value is always set, to 0 on failure. Failures: E_POINTER without
// an out value; HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) for a file that
// cannot be opened or a module handle that names no loaded module;
// HRESULT_FROM_WIN32(ERROR_RESOURCE_TYPE_NOT_FOUND) for a file without a
// version note (not ELF, or not stamped). Any thread.
#pragma once

#include <cstdint>

#include "yybase/base/hresult.h"

namespace YY::Base {

// `module` is a handle from dlopen, or null for the running program.
HRESULT GetModuleVersionNumber(void* module, uint64_t* version);
HRESULT GetFileVersionNumber(const char16_t* path, uint64_t* version);

}  // namespace YY::Base
