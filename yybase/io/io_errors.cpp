#include "yybase/io/io_errors.h"

#include <cerrno>

#include "yybase/base/hresult.h"

namespace YY::Base::IO {

uint32_t Win32ErrorFromErrno(int error, bool writing) {
  switch (error) {
    case 0: return 0;
    case EPIPE: return writing ? ERROR_NO_DATA : ERROR_BROKEN_PIPE;
    case ECONNRESET: return ERROR_BROKEN_PIPE;
    case ENOTCONN: return ERROR_PIPE_NOT_CONNECTED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENOENT:
    case ECONNREFUSED: return ERROR_FILE_NOT_FOUND;
    case EAGAIN: return ERROR_PIPE_BUSY;
    case ENOMEM:
    case ENOBUFS: return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC: return ERROR_DISK_FULL;
    case EINVAL:
    case EFAULT: return ERROR_INVALID_PARAMETER;
    default: return ERROR_GEN_FAILURE;
  }
}

}  // namespace YY::Base::IO
