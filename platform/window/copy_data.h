// The record WM_COPYDATA carries: lparam points to it, wparam is the sending
// window (null when the sender is in another process). The bytes stay valid
// only while the window procedure runs; a handler copies what it keeps.
#pragma once

#include <cstdint>

namespace vq::win {

struct CopyDataStruct {
  uintptr_t dw_data = 0;
  uint32_t cb_data = 0;
  const void* lp_data = nullptr;
};

}  // namespace vq::win
