// zuruva_demo --backend headless|x11 --skin DIR --layout FILE --script FILE
//             [--fonts FONTS.conf] [--rows N] [--screen WxH] [--dpi N]
//             [--lang TAG]
// Builds a framework window from a layout of the skin folder DIR (holding
// "resources"; FILE is relative to its English theme folder, such as
// "xml\Demo\Demo.xml"), with the texts of the language TAG (en-US by
// default; the skin's "lang\TAG" folder), plays the script's input on the
// chosen desktop and prints what the window reports, one line each:
//   39 btn_ok          a bound event (click, select, unselect, menu) and
//                      the control that raised it
//   focus NAME         the keyboard focus moved to a control
//   43 NAME TEXT       Return was pressed in a rich edit holding TEXT
//   tooltip TEXT       a tooltip showed
//   rows NAME A-B      the rows a virtual list or tile box shows changed:
//                      A to B are (partly) in view
//   49 NAME left|right the item opened its sub-menu on that side of its
//                      menu
//   menus N            the number of open menus changed
//   menu NAME          TrackMenu returned the name of the item clicked
//   closed             the window is gone (the script ends)
// Every virtual list and tile box of the layout shows N rows (1 000 000 by
// default), striped, each an item of the skin's "xml\Demo\Row.xml" whose
// label "text" reads "Row I".
// Every ring chart gets three items. Text uses the pinned test fonts unless
// --fonts names another configuration. The headless desktop is one monitor
// of --screen (480x320 by default); --dpi gives it, or the X display, a DPI
// (192 is a scale of 200 %).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "demo_desktop.h"
#include "demo_script.h"
#include "platform/controls/tooltip.h"
#include "platform/text/utf.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "zuruva.h"
#include "zuruva/controls/combo.h"
#include "zuruva/controls/menu.h"
#include "zuruva/core/box_base.h"
#include "zuruva/core/control_base.h"
#include "zuruva/core/framework.h"
#include "zuruva/core/text_format.h"
#include "zuruva/testing/row_source.h"
#include "zuruva/testing/test_support.h"

namespace {

using namespace zuruva;
using vq::text::to_utf8;

// Posted to the demo's window: runs the steps of a tracked menu.
constexpr uint32_t kRunMenuSteps = vq::win::WM_APP + 100;

// A skin path split into its folder (with the separator) and file name.
std::pair<std::u16string, std::u16string> SplitLayout(const std::string& path) {
  const std::u16string layout = vq::text::from_utf8(path);
  const size_t cut = layout.find_last_of(u"\\/");
  const size_t at = cut == std::u16string::npos ? 0 : cut + 1;
  return {layout.substr(0, at), layout.substr(at)};
}

struct Options {
  std::string backend;
  std::string skin;
  std::string layout;
  std::string script;
  std::string fonts = testing::FontConfigPath();
  std::string rows = "1000000";
  std::string screen = "480x320";
  std::string dpi;
  std::string lang = "en-US";
  vq::win::Size screen_size;
  std::optional<int32_t> dpi_value;
};

// "WxH" with both sides 100 to 10000.
std::optional<vq::win::Size> ReadScreen(const std::string& text) {
  char* end = nullptr;
  const long w = std::strtol(text.c_str(), &end, 10);
  if (*end != 'x')
    return std::nullopt;
  const long h = std::strtol(end + 1, &end, 10);
  if (*end != '\0' || w < 100 || h < 100 || w > 10000 || h > 10000)
    return std::nullopt;
  return vq::win::Size{static_cast<int32_t>(w), static_cast<int32_t>(h)};
}

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    std::string* slot = key == "--backend"  ? &o.backend
                        : key == "--skin"   ? &o.skin
                        : key == "--layout" ? &o.layout
                        : key == "--script" ? &o.script
                        : key == "--fonts"  ? &o.fonts
                        : key == "--rows"   ? &o.rows
                        : key == "--screen" ? &o.screen
                        : key == "--dpi"    ? &o.dpi
                        : key == "--lang"   ? &o.lang
                                            : nullptr;
    if (slot == nullptr)
      return false;
    *slot = argv[i + 1];
  }
  char* end = nullptr;
  const long long rows = std::strtoll(o.rows.c_str(), &end, 10);
  const bool rows_ok = *end == '\0' && rows >= 0 && rows <= INT32_MAX;
  if (!o.dpi.empty()) {
    const long dpi = std::strtol(o.dpi.c_str(), &end, 10);
    if (*end != '\0' || dpi < 48 || dpi > 480)
      return false;
    o.dpi_value = static_cast<int32_t>(dpi);
  }
  const std::optional<vq::win::Size> screen = ReadScreen(o.screen);
  o.screen_size = screen.value_or(vq::win::Size{});
  return argc % 2 == 1 && !o.backend.empty() && !o.skin.empty() && !o.layout.empty() && !o.script.empty() && rows_ok &&
         screen.has_value();
}

void Print(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// The window's sink: binds the reported events of every named control and
// gives every virtual list its rows.
class DemoSink : public tinywin {
 public:
  void BindAll(zuruva::Window& window, int64_t rows) {
    std::vector<ControlBase*> named;
    window.GetRoot()->FindControl(
        [](ControlBase* c, void* data) -> ControlBase* {
          if (!c->name().empty())
            static_cast<std::vector<ControlBase*>*>(data)->push_back(c);
          return nullptr;
        },
        &named, 0, Point{});
    for (ControlBase* control : named) {
      const std::u16string& name = control->name();
      for (int code : {EVENT_CLICK, EVENT_SELECT, EVENT_UNSELECT, EVENT_MENU})
        Bind(name, code, [](_Msg* m) { Print(std::to_string(m->type) + " " + to_utf8(m->sender_name)); });
      Bind(name, EVENT_SETFOCUS, [](_Msg* m) { Print("focus " + to_utf8(m->sender_name)); });
      if (IRichEdit* edit = dynamic_cast<IRichEdit*>(control); edit != nullptr) {
        Bind(name, EVENT_RETURN,
             [edit](_Msg* m) { Print("43 " + to_utf8(m->sender_name) + " " + to_utf8(edit->GetText())); });
      }
      if (dynamic_cast<IVirtualListBox*>(control) != nullptr || dynamic_cast<IVirtualTileBox*>(control) != nullptr)
        AddRows(control, rows);
      if (auto* ring = dynamic_cast<IRingChart*>(control); ring != nullptr)
        GiveRingItems(*ring);
      else if (auto* ring_box = dynamic_cast<IRingChartBox*>(control); ring_box != nullptr)
        GiveRingItems(*ring_box);
    }
  }

  int OnEvent(_Msg* msg) override {
    if (msg->type == EVENT_SUBMENU)
      ReportSubMenu(msg->sender_control);
    return tinywin::OnEvent(msg);
  }
  vq::win::LResult HandleMessage(uint32_t message, vq::win::WParam wparam, vq::win::LParam lparam,
                                 bool& handled) override {
    if (message == kRunMenuSteps && menu_steps_) {
      handled = true;
      const std::function<void()> steps = std::move(menu_steps_);
      menu_steps_ = nullptr;
      steps();
      return 0;
    }
    return tinywin::HandleMessage(message, wparam, lparam, handled);
  }
  void SetMenuSteps(std::function<void()> steps) { menu_steps_ = std::move(steps); }

  // "rows NAME A-B" for each list whose rows in view changed.
  void ReportRows() {
    for (Rows& r : rows_) {
      const std::string shown = ShownRange(r);
      if (shown != r.reported)
        Print("rows " + to_utf8(r.list->name()) + " " + shown);
      r.reported = shown;
    }
  }

 private:
  struct Rows {
    ControlBase* list;
    std::unique_ptr<testing::RowSource> source;
    std::string reported;
  };

  void AddRows(ControlBase* list, int64_t count) {
    auto source = std::make_unique<testing::RowSource>(*this, list->name(), count, u"xml\\Demo\\Row.xml");
    source->set_stripes(u"color_bk", u"color_stripe");
    rows_.push_back(Rows{list, std::move(source), {}});
    // The list asked before its rows were bound: ask again.
    if (auto* v = dynamic_cast<IVirtualListBox*>(list))
      v->Refresh(-1);
    else if (auto* t = dynamic_cast<IVirtualTileBox*>(list))
      t->Refresh(-1);
  }

  template <typename Ring>
  static void GiveRingItems(Ring& ring) {
    const int64_t values[] = {50, 30, 20};
    for (int id = 0; id < 3; ++id)
      ring.SetItem(id, values[id]);
  }

  static std::string ShownRange(const Rows& r) {
    const auto* box = dynamic_cast<BoxBase*>(r.list);
    const Rect view = r.list->GetScrolledPos();
    int first = -1;
    int last = -1;
    for (ControlBase* item : box->children()) {
      const int index = r.source->IndexOf(dynamic_cast<IControl*>(item));
      if (index < 0 || !item->IsVisible() || intersect(item->GetScrolledPos(), view).empty())
        continue;
      first = first < 0 ? index : std::min(first, index);
      last = std::max(last, index);
    }
    return first < 0 ? "none" : std::to_string(first) + "-" + std::to_string(last);
  }

  static void ReportSubMenu(ControlBase* sender) {
    const auto* item = dynamic_cast<MenuItem*>(sender);
    if (item == nullptr || item->GetSubMenu() == nullptr || item->GetWindow() == nullptr)
      return;
    vq::win::Rect menu;
    vq::win::Rect sub;
    vq::win::get_window_rect(item->GetWindow()->GetHwnd(), &menu);
    vq::win::get_window_rect(item->GetSubMenu()->GetHwnd(), &sub);
    Print("49 " + to_utf8(item->name()) + (sub.left < menu.left ? " left" : " right"));
  }

  std::vector<Rows> rows_;
  std::function<void()> menu_steps_;
};

class Demo {
 public:
  Demo(demo::DemoDesktop& desk, Hwnd hwnd, DemoSink& sink) : desk_(desk), hwnd_(hwnd), sink_(sink) {}

  // False when a step cannot be done.
  bool Run(const std::vector<demo::Step>& steps) {
    if (!RunSteps(steps.begin(), steps.end()))
      return false;
    if (!vq::win::is_window(hwnd_) && !closed_)
      Print("closed");
    return true;
  }

 private:
  using StepIt = std::vector<demo::Step>::const_iterator;

  bool RunSteps(StepIt begin, StepIt end) {
    for (StepIt it = begin; it != end; ++it) {
      if (!vq::win::is_window(hwnd_)) {
        if (!closed_)
          Print("closed");
        closed_ = true;
        return true;
      }
      if (it->kind == demo::Step::Kind::menu) {
        const StepIt close =
            std::find_if(it, end, [](const demo::Step& s) { return s.kind == demo::Step::Kind::endmenu; });
        if (!TrackMenuSteps(*it, it + 1, close))
          return false;
        it = close == end ? close - 1 : close;
      } else if (!Perform(*it)) {
        return false;
      }
      ReportToolTip();
      ReportMenus();
      if (vq::win::is_window(hwnd_))
        sink_.ReportRows();
    }
    return true;
  }

  // The steps run from a message that TrackMenu's own loop dispatches.
  bool TrackMenuSteps(const demo::Step& open, StepIt begin, StepIt end) {
    const auto [folder, file] = SplitLayout(open.text);
    IMenuBox* menu = CreateMenu(folder.c_str(), file.c_str(), &sink_, hwnd_);
    if (menu == nullptr) {
      std::fprintf(stderr, "zuruva_demo: no menu from %s\n", open.text.c_str());
      return false;
    }
    bool ok = true;
    sink_.SetMenuSteps([&] {
      ReportMenus();
      ok = RunSteps(begin, end);
      MenuWnd::CloseMenus(Hwnd{});
    });
    vq::win::post_message(hwnd_, kRunMenuSteps, 0, 0);
    const std::u16string result = TrackMenu(menu, 0, open.from_x, open.from_y, hwnd_, 0);
    desk_.Pump();
    ReportMenus();
    Print("menu " + to_utf8(result));
    return ok;
  }

  void ReportMenus() {
    const size_t open = MenuWnd::OpenMenus().size();
    if (open != menus_)
      Print("menus " + std::to_string(open));
    menus_ = open;
  }

  zuruva::Window* Window() const {
    return reinterpret_cast<zuruva::Window*>(vq::win::get_window_long_ptr(hwnd_, vq::win::GWL_USERDATA));
  }

  // The screen point at the middle of a visible named control of the
  // window or of an open menu (the newest first).
  std::optional<Point> CenterOf(const std::string& name) const {
    const std::u16string wide = vq::text::from_utf8(name);
    std::vector<zuruva::Window*> windows(MenuWnd::OpenMenus().rbegin(), MenuWnd::OpenMenus().rend());
    // A combo's open drop-down holds its items.
    if (const Hwnd drop = vq::win::find_window(kComboWindowClass, nullptr); drop && vq::win::is_window_visible(drop))
      windows.push_back(reinterpret_cast<zuruva::Window*>(vq::win::get_window_long_ptr(drop, vq::win::GWL_USERDATA)));
    windows.push_back(Window());
    for (zuruva::Window* window : windows) {
      ControlBase* control = window->FindControl(wide);
      if (control == nullptr || !control->IsVisible() || control->GetWindow() != window)
        continue;
      const Rect r = control->GetScrolledPos();
      Point p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
      vq::win::client_to_screen(window->GetHwnd(), &p);
      return p;
    }
    std::fprintf(stderr, "zuruva_demo: no visible control \"%s\"\n", name.c_str());
    return std::nullopt;
  }

  Point ToScreen(Point client) const {
    vq::win::client_to_screen(hwnd_, &client);
    return client;
  }

  // The steps that name a control, at its centre.
  void PointAt(const demo::Step& step, Point at) {
    switch (step.kind) {
      case demo::Step::Kind::doubleclick: desk_.Click(at); [[fallthrough]];
      case demo::Step::Kind::click: desk_.Click(at); return;
      case demo::Step::Kind::middleclick: desk_.Click(at, vq::win::MouseButton::middle); return;
      case demo::Step::Kind::hover: desk_.Move(at); return;
      default: desk_.Wheel(at, step.notches); return;
    }
  }

  bool Perform(const demo::Step& step) {
    switch (step.kind) {
      case demo::Step::Kind::click:
      case demo::Step::Kind::doubleclick:
      case demo::Step::Kind::middleclick:
      case demo::Step::Kind::hover:
      case demo::Step::Kind::wheel: {
        const std::optional<Point> at = CenterOf(step.text);
        if (!at)
          return false;
        PointAt(step, *at);
        return true;
      }
      case demo::Step::Kind::menu:
      case demo::Step::Kind::endmenu: return true;
      case demo::Step::Kind::drag:
        desk_.Drag(ToScreen(Point{step.from_x, step.from_y}), ToScreen(Point{step.to_x, step.to_y}));
        return true;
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
  DemoSink& sink_;
  std::u16string shown_;
  size_t menus_ = 0;
  bool closed_ = false;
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
  const std::string texts = o.skin + "/resources/lang/" + o.lang + "/gdstrings.ini";
  if (!std::ifstream(texts)) {
    std::fprintf(stderr, "zuruva_demo: no texts for the language %s (%s)\n", o.lang.c_str(), texts.c_str());
    return 2;
  }
  const std::u16string lang = u"lang/" + vq::text::from_utf8(o.lang);
  if (Init(root.c_str(), u"themes/en-US/default", lang.c_str(), 0) != 0) {
    std::fprintf(stderr, "zuruva_demo: the framework does not start\n");
    return 1;
  }
  const auto [folder, file] = SplitLayout(o.layout);
  DemoSink sink;
  const Rect place{20, 20, 20, 20};
  const Hwnd hwnd =
      CreateWindowFromXml(folder.c_str(), file.c_str(), &sink, Hwnd{}, u"zuruva demo", vq::win::WS_POPUP, 0, &place);
  int result = 1;
  if (!hwnd) {
    std::fprintf(stderr, "zuruva_demo: no window from %s\n", o.layout.c_str());
  } else {
    vq::win::Rect r;
    vq::win::get_window_rect(hwnd, &r);
    vq::win::move_window(hwnd, place.left, place.top, r.width(), r.height(), true);
    vq::win::show_window(hwnd, vq::win::SW_SHOW);
    desk.Pump();
    sink.BindAll(*reinterpret_cast<zuruva::Window*>(vq::win::get_window_long_ptr(hwnd, vq::win::GWL_USERDATA)),
                 std::stoll(o.rows));
    desk.Pump();
    sink.ReportRows();
    result = Demo(desk, hwnd, sink).Run(*steps) ? 0 : 1;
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
                 "[--fonts FONTS.conf] [--rows N] [--screen WxH] [--dpi N] [--lang TAG]\n");
    return 2;
  }
  if (!UseFontConfigFile(o.fonts)) {
    std::fprintf(stderr, "zuruva_demo: cannot load the fonts of %s\n", o.fonts.c_str());
    return 1;
  }
  std::string error;
  int result = 1;
  const vq::win::Point screen{o.screen_size.cx, o.screen_size.cy};
  if (auto desk = demo::DemoDesktop::Open(o.backend, &error, screen, o.dpi_value)) {
    result = RunDemo(o, *desk);
  } else {
    std::fprintf(stderr, "zuruva_demo: %s\n", error.c_str());
  }
  testing::ReleaseFontCaches();
  return result;
}
