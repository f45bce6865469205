// Win32 codes of failed transfers, from the errno values of Linux calls.
#pragma once

#include <cstdint>

namespace YY::Base::IO {

// A peer that went away reads as ERROR_BROKEN_PIPE and is written to as
// ERROR_NO_DATA, as with pipes; other values map to their nearest code,
// anything unknown to ERROR_GEN_FAILURE.
uint32_t Win32ErrorFromErrno(int error, bool writing);

}  // namespace YY::Base::IO
