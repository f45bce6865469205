#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/process/missing_tool_test_support.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/x11/backend_choice.h"
#include "platform/window/x11/x11_desktop.h"
#include "platform/window/x11/xvfb_server.h"

namespace vq::win {
namespace {

// Sets or clears an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name))
      old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(BackendChoice, TheEnvironmentNamesTheBackend) {
  struct Case {
    const char* name;
    const char* backend;
    const char* display;
    std::optional<BackendKind> kind;
  };
  const Case cases[] = {
      {"nothing set", nullptr, nullptr, BackendKind::headless},
      {"a display", nullptr, ":5", BackendKind::x11},
      {"an empty display", nullptr, "", BackendKind::headless},
      {"headless asked for beside a display", "headless", ":5", BackendKind::headless},
      {"x11 asked for", "x11", nullptr, BackendKind::x11},
      {"an unknown name", "wayland", ":5", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv backend("VQ_WINDOW_BACKEND", c.backend);
    ScopedEnv display("DISPLAY", c.display);
    std::string error;
    EXPECT_EQ(chosen_backend_kind(&error), c.kind);
    EXPECT_EQ(error.empty(), c.kind.has_value()) << error;
  }
}

TEST(BackendChoice, OpensTheChosenBackendAndSaysWhyWhenItCannot) {
  {
    ScopedEnv backend("VQ_WINDOW_BACKEND", "headless");
    std::string error;
    std::unique_ptr<Backend> opened = open_chosen_backend(&error);
    EXPECT_NE(dynamic_cast<HeadlessDesktop*>(opened.get()), nullptr);
  }
  {
    ScopedEnv backend("VQ_WINDOW_BACKEND", "x11");
    ScopedEnv display("DISPLAY", ":999");
    std::string error;
    EXPECT_EQ(open_chosen_backend(&error), nullptr) << "no quiet fallback";
    EXPECT_NE(error.find(":999"), std::string::npos) << error;
  }
  std::string why;
  auto server = x11::XvfbServer::start({}, &why);
  if (!server)
    VQ_SKIP_MISSING_TOOL() << why;
  ScopedEnv backend("VQ_WINDOW_BACKEND", nullptr);
  ScopedEnv display("DISPLAY", server->display().c_str());
  std::string error;
  std::unique_ptr<Backend> opened = open_chosen_backend(&error);
  EXPECT_NE(dynamic_cast<x11::X11Desktop*>(opened.get()), nullptr) << error;
}

}  // namespace
}  // namespace vq::win
