// webview_probe --host PATH [--engine FOLDER] [--client NAME] [--views N]
//
// Opens a browser-host manager as the account service does (client NAME, or
// an anonymous one), creates N views (1) of "about:blank" and prints
// "views ready" with their ids once the host has reported every view's
// window, then "host <pid>" when this process started the host (0 when
// another client did). It runs until its standard input ends (at most 60 s)
// and ends with 0; with 1 when the manager cannot start, or when the views
// are not ready within 30 s; with 2 on bad usage.
//
// Several probes with one client name share one host; tests use it so.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "loginservice/webview/web_view.h"
#include "loginservice/webview/web_view_manger.h"
#include "platform/text/utf.h"
#include "platform/window/message_loop.h"
#include "platform/window/message_queue.h"
#include "yybase/threading/thread_task_runner.h"
#include "yybase/threading/timer.h"

namespace {

using YY::Base::Memory::MakeRefPtr;
using YY::Base::Memory::RefPtr;

class ProbeDelegate final : public Webarbor::WebViewDelegate {
 public:
  explicit ProbeDelegate(size_t expected) : expected_(expected) {}
  void OnViewReady(Webarbor::WebView* view) override {
    ready_.push_back(view->GetViewId());
    if (ready_.size() != expected_)
      return;
    std::string line = "views ready";
    for (uint32_t id : ready_) {
      line += ' ';
      line += std::to_string(id);
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
  bool AllReady() const { return ready_.size() >= expected_; }

 private:
  size_t expected_;
  std::vector<uint32_t> ready_;
};

int Usage(const char* why) {
  std::fprintf(stderr,
               "webview_probe: %s\nusage: webview_probe --host PATH [--engine FOLDER] [--client NAME] [--views N]\n",
               why);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  auto options = std::make_unique<Webarbor::WebViewMangerOptions>();
  int views = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (i + 1 >= argc)
      return Usage("a switch lacks its value");
    const std::string value = argv[++i];
    if (name == "--host")
      options->host_path = vq::text::from_utf8(value);
    else if (name == "--engine")
      options->engine_path = vq::text::from_utf8(value);
    else if (name == "--client")
      options->client_name = vq::text::from_utf8(value);
    else if (name == "--views")
      views = std::atoi(value.c_str());
    else
      return Usage("unknown switch");
  }
  if (options->host_path.empty() || views < 1 || views > 64)
    return Usage("--host is needed, and 1 to 64 views");
  options->host_version = Webarbor::ReadHostVersion(options->host_path);
  options->client_wait = 1;

  const auto runner = YY::Base::Threading::ThreadTaskRunnerProxyImpl::CreateForCurrentThread();
  const RefPtr<Webarbor::WebViewManger> manager = MakeRefPtr<Webarbor::WebViewManger>();
  const YY::Base::HRESULT initialized = manager->Initialize(std::move(options));
  if (initialized != YY::Base::S_OK) {
    std::fprintf(stderr, "webview_probe: the manager cannot start: 0x%08X\n", static_cast<unsigned>(initialized));
    return 1;
  }
  int exit_code = 0;
  manager->error_callback = [&exit_code](YY::Base::HRESULT hr) {
    std::fprintf(stderr, "webview_probe: host lost: 0x%08X\n", static_cast<unsigned>(hr));
    exit_code = 1;
    vq::win::post_quit_message(1);
  };
  ProbeDelegate delegate(static_cast<size_t>(views));
  std::vector<RefPtr<Webarbor::WebView>> made(static_cast<size_t>(views));
  for (RefPtr<Webarbor::WebView>& view : made) {
    if (manager->CreateView(vq::win::Hwnd{}, u"about:blank", 0, &delegate, &view) != YY::Base::S_OK)
      return 1;
  }
  constexpr int64_t kSecond = 10'000'000;
  bool reported = false;
  const auto ready_check = runner->CreateTimer(kSecond / 20, [&] {
    if (!delegate.AllReady())
      return true;
    if (!reported)
      std::printf("host %d\n", static_cast<int>(manager->GetHostProcessId()));
    std::fflush(stdout);
    reported = true;
    return false;
  });
  const auto give_up = runner->CreateTimer(30 * kSecond, [&] {
    if (!delegate.AllReady()) {
      std::fprintf(stderr, "webview_probe: the views are not ready\n");
      exit_code = 1;
      vq::win::post_quit_message(1);
    }
    return false;
  });
  const auto input_wait =
      runner->CreateWait(vq::platform::WaitHandle{STDIN_FILENO, false}, 60 * kSecond, [](uint32_t result) {
        char buffer[256];
        if (result != 0 || ::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
          vq::win::post_quit_message(0);
          return false;
        }
        return true;
      });
  vq::win::MessageLoop().run();
  for (const auto& entry : {ready_check, give_up})
    if (entry)
      entry->Cancel();
  if (input_wait)
    input_wait->Cancel();
  manager->Uninitialize();
  return exit_code;
}
