// The engine's two exported functions, for code linked with the engine
// itself (tests); hosts find them with dlsym instead.
#pragma once

#include "engine/kr_api.h"

extern "C" {
int initialize(HostCallbacks* host, EngineApi* api) noexcept;
void shut_down() noexcept;
}
