// zuruva_demo --backend headless|x11 --skin DIR --layout FILE --script FILE
//             [--fonts FONTS.conf]
// Builds a framework window from a layout of the skin folder DIR (holding
// "resources"; FILE is relative to its English theme folder, such as
// "xml\Demo\Demo.xml"), plays the script's input on the chosen desktop and
// prints what the window reports, one line each:
//   39 btn_ok          a bound event (click, select, unselect, menu) and
//                      the control that raised it
//   focus NAME         the keyboard focus moved to a control
//   tooltip TEXT       a tooltip showed
//   closed             the window is gone (the script ends)
// Text uses the pinned test fonts unless --fonts names another
// configuration.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "demo_desktop.h"
#include "demo_script.h"
#include "platform/text/utf.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "zuruva/core/control_base.h"
#include "zuruva/core/framework.h"
#include "zuruva/core/text_format.h"
#include "platform/controls/tooltip.h"
#include "zuruva.h"
#include "zuruva/testing/test_support.h"

namespace {

using namespace zuruva;
using vq::text::to_utf8;

struct Options {
  std::string backend;
  std::string skin;
  std::string layout;
  std::string script;
  std::string fonts = testing::FontConfigPath();
};

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    std::string* slot = key == "--backend" ? &o.backend
                        : key == "--skin"  ? &o.skin
                        : key == "--layout" ? &o.layout
                        : key == "--script" ? &o.script
                        : key == "--fonts"  ? &o.fonts
                                            : nullptr;
    if (slot == nullptr)
      return false;
    *slot = argv[i + 1];
  }
  return argc % 2 == 1 && !o.backend.empty() && !o.skin.empty() && !o.layout.empty() && !o.script.empty();
}

void Print(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// The window's sink: binds the reported events of every named control.
class DemoSink : public tinywin {
 public:
  void BindAll(zuruva::Window& window) {
    std::vector<std::u16string> names;
    window.GetRoot()->FindControl(
        [](ControlBase* c, void* data) -> ControlBase* {
          if (!c->name().empty())
            static_cast<std::vector<std::u16string>*>(data)->push_back(c->name());
          return nullptr;
        },
        &names, 0, Point{});
    for (const std::u16string& name : names) {
      for (int code : {EVENT_CLICK, EVENT_SELECT, EVENT_UNSELECT, EVENT_MENU})
        Bind(name, code, [](_Msg* m) { Print(std::to_string(m->type) + " " + to_utf8(m->sender_name)); });
      Bind(name, EVENT_SETFOCUS, [](_Msg* m) { Print("focus " + to_utf8(m->sender_name)); });
    }
  }
};

class Demo {
 public:
  Demo(demo::DemoDesktop& desk, Hwnd hwnd) : desk_(desk), hwnd_(hwnd) {}

  // False when a step cannot be done.
  bool Run(const std::vector<demo::Step>& steps) {
    for (const demo::Step& step : steps) {
      if (!vq::win::is_window(hwnd_)) {
        Print("closed");
        return true;
      }
      if (!Perform(step))
        return false;
      ReportToolTip();
    }
    if (!vq::win::is_window(hwnd_))
      Print("closed");
    return true;
  }

 private:
  bool Perform(const demo::Step& step) {
    switch (step.kind) {
      case demo::Step::Kind::click: {
        auto* window = reinterpret_cast<zuruva::Window*>(vq::win::get_window_long_ptr(hwnd_, vq::win::GWL_USERDATA));
        ControlBase* control = window->FindControl(vq::text::from_utf8(step.text));
        if (control == nullptr || !control->IsVisible()) {
          std::fprintf(stderr, "zuruva_demo: no visible control \"%s\"\n", step.text.c_str());
          return false;
        }
        const Rect r = control->GetScrolledPos();
        Point at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        vq::win::client_to_screen(hwnd_, &at);
        desk_.Click(at);
        return true;
      }
      case demo::Step::Kind::key: desk_.Key(step.vk, step.shift); return true;
      case demo::Step::Kind::type: desk_.Type(vq::text::from_utf8(step.text)); return true;
      case demo::Step::Kind::wait: desk_.Wait(step.ms); return true;
      case demo::Step::Kind::shot:
        if (desk_.SaveScreen(step.text))
          return true;
        std::fprintf(stderr, "zuruva_demo: cannot write %s\n", step.text.c_str());
        return false;
    }
    return false;
  }

  void ReportToolTip() {
    const Hwnd tip = vq::win::find_window(vq::win::TOOLTIPS_CLASS, nullptr);
    char16_t text[512] = {};
    if (tip && vq::win::is_window_visible(tip))
      vq::win::get_window_text(tip, text, 512);
    const std::u16string now(text);
    if (!now.empty() && now != shown_)
      Print("tooltip " + to_utf8(now));
    shown_ = now;
  }

  demo::DemoDesktop& desk_;
  Hwnd hwnd_;
  std::u16string shown_;
};

std::optional<std::vector<demo::Step>> ReadScript(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  int bad_line = 0;
  auto steps = demo::ParseScript(text.str(), &bad_line);
  if (!file || !steps)
    std::fprintf(stderr, "zuruva_demo: cannot read the script %s (line %d)\n", path.c_str(), bad_line);
  return file ? steps : std::nullopt;
}

int RunDemo(const Options& o, demo::DemoDesktop& desk) {
  const auto steps = ReadScript(o.script);
  if (!steps)
    return 2;
  const std::u16string root = vq::text::from_utf8(o.skin) + u"/resources/";
  if (Init(root.c_str(), u"themes/en-US/default", u"lang/en-US", 0) != 0) {
    std::fprintf(stderr, "zuruva_demo: the framework does not start\n");
    return 1;
  }
  const std::u16string layout = vq::text::from_utf8(o.layout);
  const size_t cut = layout.find_last_of(u"\\/");
  const std::u16string folder = cut == std::u16string::npos ? u"" : layout.substr(0, cut + 1);
  DemoSink sink;
  const Rect place{20, 20, 20, 20};
  const Hwnd hwnd = CreateWindowFromXml(folder.c_str(), layout.substr(folder.size()).c_str(), &sink, Hwnd{},
                                        u"zuruva demo", vq::win::WS_POPUP, 0, &place);
  int result = 1;
  if (!hwnd) {
    std::fprintf(stderr, "zuruva_demo: no window from %s\n", o.layout.c_str());
  } else {
    vq::win::Rect r;
    vq::win::get_window_rect(hwnd, &r);
    vq::win::move_window(hwnd, place.left, place.top, r.width(), r.height(), true);
    vq::win::show_window(hwnd, vq::win::SW_SHOW);
    desk.Pump();
    sink.BindAll(*reinterpret_cast<zuruva::Window*>(vq::win::get_window_long_ptr(hwnd, vq::win::GWL_USERDATA)));
    result = Demo(desk, hwnd).Run(*steps) ? 0 : 1;
    if (vq::win::is_window(hwnd))
      vq::win::destroy_window(hwnd);
  }
  desk.Pump();
  Shutdown();
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: zuruva_demo --backend headless|x11 --skin DIR --layout FILE --script FILE "
                 "[--fonts FONTS.conf]\n");
    return 2;
  }
  if (!UseFontConfigFile(o.fonts)) {
    std::fprintf(stderr, "zuruva_demo: cannot load the fonts of %s\n", o.fonts.c_str());
    return 1;
  }
  std::string error;
  int result = 1;
  if (auto desk = demo::DemoDesktop::Open(o.backend, &error)) {
    result = RunDemo(o, *desk);
  } else {
    std::fprintf(stderr, "zuruva_demo: %s\n", error.c_str());
  }
  testing::ReleaseFontCaches();
  return result;
}
