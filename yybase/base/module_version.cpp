#include "yybase/base/module_version.h"

#include <dlfcn.h>
#include <link.h>

#include <string>

#include "platform/text/utf.h"
#include "platform/version/file_version.h"

namespace YY::Base {
namespace {

HRESULT read_version(const std::string& path, uint64_t* version) {
  vq::platform::FileVersion v{};
  switch (vq::platform::read_file_version(path, &v)) {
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
    return read_version("/proc/self/exe", version);
  link_map* map = nullptr;
  if (::dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map)
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  // The main program's entry has an empty name.
  return read_version(map->l_name && map->l_name[0] ? map->l_name : "/proc/self/exe", version);
}

HRESULT GetFileVersionNumber(const char16_t* path, uint64_t* version) {
  if (!version)
    return E_POINTER;
  *version = 0;
  if (!path || !*path)
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  return read_version(vq::text::to_utf8(vq::text::u16_from(path)), version);
}

}  // namespace YY::Base
