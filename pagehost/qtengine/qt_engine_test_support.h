// Tests only: what the browser engine's tests share: the environment a host
// on the Qt engine gets under the sanitizers, and the engine's renderer
// processes under a host, found through /proc, so that a test can end one as
// a crash would or stop them all as a starved machine would.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace pagehost::testing {

// Names and values a PageHost64 on the Qt engine needs on X server `display`.
std::vector<std::pair<std::string, std::string>> QtHostEnvironment(const std::string& display);

// Every descendant of `host`: the engine's helper processes.
std::vector<pid_t> Helpers(pid_t host);
// The descendants of `host` whose command line names the renderer type.
std::vector<pid_t> Renderers(pid_t host);

}  // namespace pagehost::testing
