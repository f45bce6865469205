// Tests only, for the result views' benchmarks: a stage's wall time beside
// the process's CPU time over it. On a loaded machine the wall time mostly
// says how long the stage waited for a core; the CPU time says what the
// stage itself cost (all threads: the DATA thread's query counts too).
#pragma once

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

namespace vq::testing {

class BenchStopwatch {
 public:
  BenchStopwatch() { Restart(); }
  void Restart() {
    wall_ = std::chrono::steady_clock::now();
    cpu_ = std::clock();
  }
  double WallMs() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall_).count();
  }
  // " cpu C" (milliseconds) since the start, for the end of a figure's line.
  std::string Cpu() const {
    const double ms = static_cast<double>(std::clock() - cpu_) * 1000.0 / CLOCKS_PER_SEC;
    char text[32];
    std::snprintf(text, sizeof text, " cpu %.1f", ms);
    return text;
  }

 private:
  std::chrono::steady_clock::time_point wall_;
  std::clock_t cpu_ = 0;
};

}  // namespace vq::testing
