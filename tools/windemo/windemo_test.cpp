// windemo on both desktops: the same script of input prints the same
// messages, and the X root window shows what the headless PNG shows.
#include <gtest/gtest.h>

#include <cairo.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/process/missing_tool_test_support.h"
#include "platform/window/x11/xvfb_server.h"

#include <X11/Xlib.h>

extern char** environ;

namespace {

constexpr unsigned long kDesktop = 0x2B4F3A;

const char* kScript = R"(# into the front window, a click, some typing
move 300 250
down left
up left
type Hi!
press escape
wheel 1
move 320 260
down right
up right
# onto the layered window behind, where it shows
move 100 100
down left
up left
press a
)";

struct ProgramRun {
  int status = -1;
  std::string out;
};

ProgramRun run(const std::vector<std::string>& args, const std::vector<std::string>& env_extra) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("VQ_WINDOW_BACKEND=", 0) != 0)
      env_text.push_back(entry);
  }
  env_text.insert(env_text.end(), env_extra.begin(), env_extra.end());
  std::vector<char*> envp;
  for (std::string& e : env_text)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_text = args;
  std::vector<char*> argv;
  for (std::string& a : argv_text)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  int pipe_fds[2];
  EXPECT_EQ(::pipe(pipe_fds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  pid_t pid = 0;
  ProgramRun r;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return r;
  }
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0)
    r.out.append(buffer, static_cast<size_t>(n));
  ::close(pipe_fds[0]);
  ::waitpid(pid, &r.status, 0);
  return r;
}

// Every binary of a build sits in one folder.
std::string own_folder() {
  char path[4096] = {};
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  std::string self(path, n > 0 ? static_cast<size_t>(n) : 0);
  return self.substr(0, self.rfind('/'));
}

// The printed messages without the last line (the PNG's path).
std::string messages(const std::string& out) {
  const size_t last = out.rfind('\n', out.size() >= 2 ? out.size() - 2 : 0);
  return last == std::string::npos ? std::string() : out.substr(0, last + 1);
}

uint32_t pixel(cairo_surface_t* s, int x, int y) {
  const unsigned char* data = cairo_image_surface_get_data(s);
  uint32_t v = 0;
  std::memcpy(&v, data + y * cairo_image_surface_get_stride(s) + x * 4, 4);
  return v & 0xFFFFFF;
}

TEST(WinDemo, PrintsTheSameMessagesAndShowsTheSamePictureOnBothDesktops) {
  std::string why;
  auto server = vq::win::x11::XvfbServer::start(vq::win::x11::XvfbServer::Options{640, 400, {}}, &why);
  if (!server)
    VQ_SKIP_MISSING_TOOL() << "no X server: " << why;
  std::unique_ptr<Display, decltype(&XCloseDisplay)> peer(XOpenDisplay(server->display().c_str()), &XCloseDisplay);
  ASSERT_NE(peer, nullptr);
  XSetWindowBackground(peer.get(), DefaultRootWindow(peer.get()), kDesktop);
  XClearWindow(peer.get(), DefaultRootWindow(peer.get()));
  XSync(peer.get(), False);

  vq::platform::ScopedTempFolder folder;
  const std::string script = folder.path() + "/input.script";
  std::ofstream(script) << kScript;
  const std::string demo = own_folder() + "/windemo";
  const std::string headless_png = folder.path() + "/headless.png";
  const std::string x11_png = folder.path() + "/x11.png";
  const ProgramRun headless = run({demo, "--script", script, headless_png}, {"VQ_WINDOW_BACKEND=headless"});
  const ProgramRun x11 =
      run({demo, "--script", script, x11_png}, {"VQ_WINDOW_BACKEND=x11", "DISPLAY=" + server->display()});
  ASSERT_EQ(headless.status, 0);
  ASSERT_EQ(x11.status, 0);
  ASSERT_NE(messages(headless.out).find("back WM_CHAR 0x61"), std::string::npos) << headless.out;
  EXPECT_EQ(messages(x11.out), messages(headless.out));

  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> a(
      cairo_image_surface_create_from_png(headless_png.c_str()), &cairo_surface_destroy);
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> b(
      cairo_image_surface_create_from_png(x11_png.c_str()), &cairo_surface_destroy);
  ASSERT_EQ(cairo_surface_status(a.get()), CAIRO_STATUS_SUCCESS);
  ASSERT_EQ(cairo_surface_status(b.get()), CAIRO_STATUS_SUCCESS);
  // Where no half-transparent pixel lies, with or without a compositor.
  struct Probe {
    const char* name;
    int x;
    int y;
  };
  const Probe probes[] = {
      {"desktop", 10, 10},
      {"the front window's caption beside the layered one", 520, 185},
      {"the front window's body", 500, 320},
      {"the layered window's transparent corner", 61, 51},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(pixel(b.get(), p.x, p.y), pixel(a.get(), p.x, p.y));
  }
  EXPECT_EQ(pixel(a.get(), 10, 10), kDesktop);
}

}  // namespace
