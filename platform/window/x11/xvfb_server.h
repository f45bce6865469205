// A private X server for a test or a demo: Xvfb on a display number it picks
// itself (-displayfd), stopped when the object goes.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace vq::win::x11 {

class XvfbServer {
 public:
  struct Options {
    int width = 1024;
    int height = 768;
    std::vector<std::string> extra_args;  // e.g. "+extension", "Composite"
  };
  // Null with a reason when Xvfb is not installed or does not come up.
  static std::unique_ptr<XvfbServer> start(const Options& options, std::string* why);
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // ":N"
  const std::string& display() const { return display_; }
  // Ends the server at once, as a crash of the display would.
  void kill_now();

 private:
  XvfbServer() = default;
  pid_t pid_ = -1;
  std::string display_;
};

// Whether a program is on PATH.
bool program_exists(const std::string& name);

}  // namespace vq::win::x11
