// The page's local-file service: a page shown from the local web resources
// may ask the host ("read" with JSON {"file", "getfilesize" | "readsize",
// "offset"}) for the size or the bytes of a file among those resources.
//
// Only pages whose main-frame URL is a file URL inside the local web path
// are served, and only files inside that path, opened without following any
// link; at most kMaxPageReadSize bytes per read. Results: the size or the
// count read, or one of the codes below. Thread: the engine's; nothing
// throws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pagehost/chrome_shell.h"

inline constexpr int32_t kPageRequestBad = -1;      // nothing to do, or a bad request
inline constexpr int32_t kPageRequestMissing = -2;  // no such file, or not allowed
inline constexpr int32_t kPageRequestCannotOpen = -3;
inline constexpr int32_t kPageRequestCannotRead = -5;  // the bytes asked for are not all there
inline constexpr int32_t kPageRequestNoBuffer = -6;    // the engine gave no buffer

inline constexpr int64_t kMaxPageReadSize = int64_t{16} << 20;

struct PageRequestAnswer {
  int32_t result = kPageRequestBad;
  const void* data = nullptr;  // the engine's buffer (command 15)
  uint32_t size = 0;
};

// Whether `url` is a file URL of a file inside the folder `local_web_path`
// (compared after "." and ".." pieces are resolved).
bool IsLocalWebPage(std::u16string_view url, std::u16string_view local_web_path);

// Serves one "read" request for a trusted page.
PageRequestAnswer ServeReadRequest(EngineBrowser* browser, std::string_view json, std::u16string_view local_web_path);
