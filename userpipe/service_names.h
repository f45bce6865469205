// The names both ends derive from the client application's name A: the
// service's instance lock "Zel_NuvLoginServerMutex_A" and its pipe
// "Zel_NuvLoginServerPipe_A" (before PipeNameOf adds the session).
#pragma once

#include <string>
#include <string_view>

namespace roro_vov_ozo {

inline constexpr char16_t kLoginServerMutexName[] = u"Zel_NuvLoginServerMutex";
inline constexpr char16_t kLoginServerPipeName[] = u"Zel_NuvLoginServerPipe";

inline std::u16string LoginServerMutexName(std::u16string_view app_name) {
  return std::u16string(kLoginServerMutexName) + u"_" + std::u16string(app_name);
}
inline std::u16string LoginServerPipeName(std::u16string_view app_name) {
  return std::u16string(kLoginServerPipeName) + u"_" + std::u16string(app_name);
}

}  // namespace roro_vov_ozo
