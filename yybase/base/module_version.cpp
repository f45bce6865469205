#include "yybase/base/module_version.h"

#include <string>

#include "platform/module/module.h"
#include "platform/text/utf.h"
#include "platform/version/file_version.h"

namespace YY::Base {
namespace {

HRESULT read_version(const std::string* path, uint64_t* version) {
  vq::platform::FileVersion v{};
  switch (path ? vq::platform::read_file_version(*path, &v) : vq::platform::read_own_file_version(&v)) {
    case vq::platform::FileVersionStatus::Ok: break;
    case vq::platform::FileVersionStatus::NoFile: return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    case vq::platform::FileVersionStatus::NoVersion:
    case vq::platform::FileVersionStatus::Damaged: return HRESULT_FROM_WIN32(ERROR_RESOURCE_TYPE_NOT_FOUND);
  }
  const uint64_t ms = uint64_t(v[0] & 0xFFFF) << 16 | (v[1] & 0xFFFF);
  const uint64_t ls = uint64_t(v[2] & 0xFFFF) << 16 | (v[3] & 0xFFFF);
  *version = ms << 32 | ls;
  return S_OK;
}

}  // namespace

HRESULT GetModuleVersionNumber(void* module, uint64_t* version) {
  if (!version)
    return E_POINTER;
  *version = 0;
  if (!module)
    return read_version(nullptr, version);
  const std::optional<std::string> path = vq::platform::handle_module_path(module);
  if (!path)
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  // The main program's entry has an empty name.
  return read_version(path->empty() ? nullptr : &*path, version);
}

HRESULT GetFileVersionNumber(const char16_t* path, uint64_t* version) {
  if (!version)
    return E_POINTER;
  *version = 0;
  if (!path || !*path)
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  const std::string file = vq::text::to_utf8(vq::text::u16_from(path));
  return read_version(&file, version);
}

}  // namespace YY::Base
