// glance_stub: stands in for the previewer that loads libOfficeViewer.so.
//
//   glance_stub [--stream] [--x11] [--extension .EXT] [--png OUT.png] DOCUMENT
//
// It loads the plug-in from its own folder, makes the previewer's window on
// the headless desktop (or, with --x11, on an X display of its own under
// Xvfb), hands the plug-in the document by path (or, with --stream, as a
// stream of its bytes) with its extension (by default the document's own),
// the window, a rectangle and its options, and calls Show. It prints every
// notification, saves the previewer's window as a PNG once the preview is on
// screen, calls Close, waits for the last notification and for
// DllCanUnloadNow to allow unloading.
//
// Exit status: 0 when the preview was shown, 1 when it was not, 2 for a
// usage error or a plug-in or desktop that could not be had.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "officeviewer/testing/previewer_host.h"
#include "platform/text/utf.h"
#include "platform/window/headless_compositor.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/message_ids.h"
#include "platform/window/window.h"
#include "platform/window/x11/x11_desktop.h"
#include "platform/window/x11/xvfb_server.h"

namespace {

using namespace vq::office;
using namespace vq::office::testing;
using namespace vq::win;

constexpr uint32_t kNotifyMessage = WM_APP + 0x321;
constexpr uint64_t kToken = 0x600DF00D;
constexpr Rect kPreviewerRect{0, 0, 900, 760};
constexpr ViewRect kViewRect{12, 12, 888, 748};
constexpr std::chrono::seconds kPatience{120};

struct Options {
  bool stream = false;
  bool x11 = false;
  std::string extension;
  std::string png = "glance_stub.png";
  std::string document;
};

std::optional<Options> parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--stream") {
      options.stream = true;
    } else if (arg == "--x11") {
      options.x11 = true;
    } else if (arg == "--extension" && i + 1 < argc) {
      options.extension = argv[++i];
    } else if (arg == "--png" && i + 1 < argc) {
      options.png = argv[++i];
    } else if (!arg.starts_with("--") && options.document.empty()) {
      options.document = arg;
    } else {
      return std::nullopt;
    }
  }
  if (options.document.empty())
    return std::nullopt;
  if (options.extension.empty())
    options.extension = std::filesystem::path(options.document).extension().string();
  return options;
}

// The desktop the previewer's window lives on.
struct Desktop {
  std::unique_ptr<x11::XvfbServer> xvfb;
  std::unique_ptr<x11::X11Desktop> x11;
  std::unique_ptr<HeadlessDesktop> headless;

  bool open(bool use_x11, std::string* error) {
    if (!use_x11) {
      HeadlessConfig config;
      config.monitors = {MonitorConfig{Rect{0, 0, 1024, 800}, Rect{0, 0, 1024, 800}}};
      config.manual_clock = false;
      headless = std::make_unique<HeadlessDesktop>(config);
      return true;
    }
    xvfb = x11::XvfbServer::start(x11::XvfbServer::Options{}, error);
    if (!xvfb)
      return false;
    x11 = x11::X11Desktop::open(x11::X11Config{.display_name = xvfb->display()}, error);
    return x11 != nullptr;
  }
  void pump() {
    if (headless)
      headless->pump_until_idle();
    else
      x11->pump_until_idle();
  }
  // The previewer's window as the screen shows it.
  bool save_png(Hwnd window, const std::string& path) {
    pump();
    const Image screen = headless ? headless->capture_screen() : x11->capture_screen();
    Rect r;
    get_window_rect(window, &r);
    Image out{r.width(), r.height(), std::vector<uint32_t>(static_cast<size_t>(r.width()) * r.height(), 0xFF000000)};
    for (int32_t y = 0; y < r.height(); ++y) {
      for (int32_t x = 0; x < r.width(); ++x) {
        if (r.left + x < screen.width && r.top + y < screen.height)
          out.pixels[static_cast<size_t>(y) * r.width() + x] = screen.at(r.left + x, r.top + y);
      }
    }
    return write_png(out, true, path);
  }
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void print_new(const PreviewerWindow& previewer, size_t* printed) {
  for (; *printed < previewer.notifications().size(); ++*printed) {
    const Notification& n = previewer.notifications()[*printed];
    std::printf("notification token=0x%llx result=%lld\n", static_cast<unsigned long long>(n.token),
                static_cast<long long>(n.result));
  }
  std::fflush(stdout);
}

int run(const Options& options, Desktop& desk) {
  std::string error;
  const std::optional<LoadedPlugin> plugin = LoadedPlugin::load(&error);
  if (!plugin) {
    std::fprintf(stderr, "glance_stub: cannot load the plug-in: %s\n", error.c_str());
    return 2;
  }
  PreviewerWindow previewer(kPreviewerRect, kNotifyMessage);
  IViewPlugin* view = plugin->create();
  if (!previewer.hwnd() || view == nullptr) {
    std::fprintf(stderr, "glance_stub: no window or view object\n");
    return 2;
  }
  char16_t extensions[64] = {};
  view->table->GetSupportedExtensions(view, extensions, 64);
  std::printf("extensions %s\n", vq::text::to_utf8(extensions).c_str());
  MemoryStream stream(options.stream ? read_file(options.document) : std::string());
  const std::u16string extension = vq::text::from_utf8(options.extension);
  const std::u16string path = vq::text::from_utf8(options.document);
  view->table->SetExtension(view, extension.c_str());
  if (options.stream)
    view->table->SetStream(view, stream.stream(), 0);
  else
    view->table->SetFilePath(view, path.c_str(), 0);
  view->table->SetParent(view, previewer.view_window(), &kViewRect);
  view->table->SetOptions(view, kToken, kNotifyMessage);
  std::printf("Show 0x%x\n", static_cast<unsigned>(view->table->Show(view)));
  std::fflush(stdout);

  size_t printed = 0;
  const bool answered = previewer.wait_for_notifications(1, kPatience);
  print_new(previewer, &printed);
  const bool shown = answered && previewer.notifications()[0].result == 0 && previewer.notifications().size() == 1;
  if (shown) {
    std::printf(desk.save_png(previewer.hwnd(), options.png) ? "saved %s\n" : "cannot write %s\n", options.png.c_str());
  }
  std::printf("Close 0x%x\n", static_cast<unsigned>(view->table->Close(view)));
  previewer.wait_for_notifications(shown ? 2 : 1, kPatience);
  print_new(previewer, &printed);
  view->table->Release(view);
  const bool unloadable = plugin->wait_until_unloadable(kPatience);
  std::printf("DllCanUnloadNow 0x%x\n", static_cast<unsigned>(plugin->can_unload_now()));
  return shown && unloadable ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = parse(argc, argv);
  if (!options) {
    std::fprintf(stderr, "usage: glance_stub [--stream] [--x11] [--extension .EXT] [--png OUT.png] DOCUMENT\n");
    return 2;
  }
  Desktop desk;
  std::string error;
  if (!desk.open(options->x11, &error)) {
    std::fprintf(stderr, "glance_stub: no desktop: %s\n", error.c_str());
    return 2;
  }
  return run(*options, desk);
}
