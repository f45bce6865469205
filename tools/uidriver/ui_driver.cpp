#include "ui_driver.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "mainapp/foundation/thread_pool.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/main_window_messages.h"
#include "mainapp/scancore/scan_state.h"
#include "mainapp/windows/bitlocker_unlock_wnd.h"
#include "mainapp/windows/filter_menus.h"
#include "mainapp/windows/main_wnd.h"
#include "mainapp/windows/message_tips.h"
#include "mainapp/windows/notify_tips.h"
#include "mainapp/windows/recv_progress_tips_wnd.h"
#include "mainapp/windows/select_recv_folder_wnd.h"
#include "mainapp/windows/window_fit.h"
#include "platform/folders/folders.h"
#include "platform/module/module.h"
#include "platform/text/utf.h"
#include "platform/window/input.h"
#include "platform/window/message_queue.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "scan_hold.h"
#include "zuruva/controls/menu.h"
#include "zuruva/core/box_base.h"
#include "zuruva/core/control_base.h"

// Last: X11's headers define macros (Status) the headers above must not meet.
#include "demo_desktop.h"

namespace vq::uidriver {

using namespace vq::win;
using vq::text::from_utf8;
using vq::text::to_utf8;

namespace {

constexpr auto kStateWait = std::chrono::seconds(30);

void Print(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Line feeds shown as "\n", so each report stays one line.
std::string OneLine(const std::u16string& text) {
  std::string line = to_utf8(text);
  for (size_t lf; (lf = line.find('\n')) != std::string::npos;)
    line.replace(lf, 1, "\\n");
  return line;
}

// The filter pop-ups that show (at most one: each hides when it loses the
// focus).
void AddFilterPopups(std::vector<Hwnd>* windows) {
  for (const char16_t* window_class :
       {kFilterTypeWindowClass, kFilterTimeWindowClass, kFilterSizeWindowClass, kFilterAdvanceWindowClass}) {
    if (const Hwnd popup = find_window(window_class, nullptr); popup && is_window_visible(popup))
      windows->push_back(popup);
  }
}

// The program's windows a name is looked for in, most recent first.
std::vector<Hwnd> SearchWindows() {
  std::vector<Hwnd> windows;
  AddFilterPopups(&windows);
  const auto& menus = zuruva::MenuWnd::OpenMenus();
  for (auto it = menus.rbegin(); it != menus.rend(); ++it)
    windows.push_back((*it)->GetHwnd());
  windows.push_back(vq::testing::TopMessageBox());
  windows.push_back(find_window(kBitLockerUnlockWindowClass, nullptr));
  windows.push_back(find_window(kNotifyTipsWindowClass, nullptr));
  windows.push_back(find_window(kSelectRecoveryFolderWindowClass, nullptr));
  windows.push_back(find_window(kSelectScanFolderWindowClass, nullptr));
  windows.push_back(find_window(kRecoveryProgressWindowClass, nullptr));
  windows.push_back(VaultiqMainApp::GetInstance().GetMainHwnd());
  return windows;
}

// The `*nth`-th (from 1) visible control named `name` below `control`,
// depth first; counts down what it passes.
zuruva::IControl* NthShown(zuruva::IControl* control, const std::u16string& name, int* nth) {
  if (control == nullptr || !control->IsVisible())
    return nullptr;
  if (const char16_t* own = control->GetName(); own != nullptr && name == own && --*nth == 0)
    return control;
  if (auto* box = dynamic_cast<zuruva::IBox*>(control)) {
    for (int i = 0; i < box->GetCount(); ++i)
      if (zuruva::IControl* found = NthShown(box->GetItemAt(i), name, nth))
        return found;
  }
  return nullptr;
}

// "NAME#N" names the N-th visible control of that name (the second of two
// tiles built from one layout).
zuruva::ControlBase* FindShown(const std::u16string& name) {
  if (const size_t hash = name.rfind(u'#'); hash != std::u16string::npos && hash + 1 < name.size()) {
    int nth = std::stoi(to_utf8(name.substr(hash + 1)));
    for (const Hwnd hwnd : SearchWindows()) {
      zuruva::Window* window = FrameworkWindow(hwnd);
      auto* root = window != nullptr ? dynamic_cast<zuruva::IControl*>(window->GetRoot()) : nullptr;
      if (zuruva::IControl* found = NthShown(root, name.substr(0, hash), &nth))
        return dynamic_cast<zuruva::ControlBase*>(found);
    }
    return nullptr;
  }
  for (const Hwnd hwnd : SearchWindows()) {
    zuruva::Window* window = FrameworkWindow(hwnd);
    zuruva::ControlBase* control = window != nullptr ? window->FindControl(name) : nullptr;
    if (control != nullptr && control->IsVisible())
      return control;
  }
  return nullptr;
}

// The search view has its answer: its pages show, past the waiting one.
bool SearchAnswered(Hwnd main) {
  auto* tab = dynamic_cast<zuruva::ITabBox*>(vq::testing::FindWindowControl(main, u"search_result_tab"));
  if (tab == nullptr || !tab->IsVisible())
    return false;
  zuruva::IControl* page = tab->GetItemAt(tab->GetCurSel());
  return page != nullptr && page->GetName() != nullptr && std::u16string(page->GetName()) != u"searching_result";
}

// The recording update library's calls since the last look.
std::vector<std::vector<std::u16string>> TakeUpdateCalls() {
  using TakeFn = void (*)(std::vector<std::vector<std::u16string>>*);
  static vq::platform::Module recorder =
      vq::platform::Module::load_path(vq::platform::program_module_path("libUpdateAgentRecorder.so"));
  std::vector<std::vector<std::u16string>> calls;
  if (auto take = reinterpret_cast<TakeFn>(recorder.symbol("UpdateRecorderTake")))
    take(&calls);
  return calls;
}

// Lives as long as the process: once held, the engine's events pass it.
ScanHold& TheScanHold() {
  static ScanHold hold;
  return hold;
}

}  // namespace

Driver::Driver(zuruva::demo::DemoDesktop& desk, UiSide& ui, bool headless)
    : desk_(desk), ui_(ui), headless_(headless), telemetry_(false) {}

bool Driver::WaitForMainWindow() {
  const auto deadline = std::chrono::steady_clock::now() + kStateWait;
  while (std::chrono::steady_clock::now() < deadline) {
    const Hwnd main = VaultiqMainApp::GetInstance().GetMainHwnd();
    if (main && is_window_visible(main))
      return ui_.Settle();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::fprintf(stderr, "vq_uidriver: no main window within 30 s\n");
  return false;
}

bool Driver::Run(const std::vector<Step>& steps) {
  if (!WaitForMainWindow())
    return false;
  TheScanHold().Install();
  WatchRecoveries();
  ReportNews();
  for (size_t i = 0; i < steps.size(); ++i) {
    if (!Perform(steps[i]) || !ui_.Settle()) {
      std::fprintf(stderr, "vq_uidriver: step %zu cannot be done\n", i + 1);
      return false;
    }
    ReportNews();
  }
  return true;
}

bool Driver::Perform(const Step& step) {
  switch (step.kind) {
    case Step::Kind::demo: return PerformDemo(step.demo);
    case Step::Kind::notify: {
      bool found = false;
      ui_.Query([&] { found = FindShown(from_utf8(step.name)) != nullptr; });
      const std::u16string name = from_utf8(step.name);
      ui_.Post([name, step] {
        if (zuruva::ControlBase* control = FindShown(name))
          dynamic_cast<zuruva::IControl*>(control)->SendNotify(static_cast<int>(step.code), step.wparam, 0);
      });
      return found;
    }
    case Step::Kind::post:
      return post_message(VaultiqMainApp::GetInstance().GetMainHwnd(), step.code, step.wparam, step.lparam);
    case Step::Kind::answer: {
      Hwnd box;
      ui_.Query([&] { box = vq::testing::TopMessageBox(); });
      std::optional<Point> at;
      const std::u16string button = u"btn_" + from_utf8(step.name);
      ui_.Query([&] { at = vq::testing::ControlCenter(box, button.c_str()); });
      if (at)
        desk_.Click(*at);
      return at.has_value();
    }
    case Step::Kind::wait_state: return WaitState(step.name);
    case Step::Kind::expect_text: return ExpectText(step.name, step.text);
    case Step::Kind::expect_focus: return ExpectFocus(step.name);
    case Step::Kind::tab_to: return TabTo(step.name, step.text);
    case Step::Kind::box: ShowBox(step.name); return true;
    case Step::Kind::toast: ShowToast(step.name); return true;
    case Step::Kind::disks:
      HoldQueue(static_cast<int>(ThreadSlot::Disk), disk_hold_, step.name == "hold",
                step.code != 0 ? std::chrono::milliseconds(step.code) : kStateWait);
      return true;
    case Step::Kind::recovery:
      HoldQueue(static_cast<int>(ThreadSlot::Recv), recv_hold_, step.name == "hold", kStateWait);
      return true;
    case Step::Kind::scan:
    case Step::Kind::recv_place:
    case Step::Kind::size: PerformHolds(step); return true;
    case Step::Kind::show: return ShowControl(step.name);
  }
  return false;
}

bool Driver::PerformDemo(const zuruva::demo::Step& step) {
  using Kind = zuruva::demo::Step::Kind;
  switch (step.kind) {
    case Kind::click:
    case Kind::doubleclick:
    case Kind::middleclick:
    case Kind::hover:
    case Kind::wheel: {
      const std::optional<Point> at = CenterOf(step.text);
      if (!at)
        return false;
      switch (step.kind) {
        case Kind::doubleclick: desk_.Click(*at); [[fallthrough]];
        case Kind::click: desk_.Click(*at); break;
        case Kind::middleclick: desk_.Click(*at, MouseButton::middle); break;
        case Kind::hover: desk_.Move(*at); break;
        default: desk_.Wheel(*at, step.notches); break;
      }
      return true;
    }
    case Kind::drag: {
      Point from{step.from_x, step.from_y};
      Point to{step.to_x, step.to_y};
      ui_.Query([&] {
        client_to_screen(VaultiqMainApp::GetInstance().GetMainHwnd(), &from);
        client_to_screen(VaultiqMainApp::GetInstance().GetMainHwnd(), &to);
      });
      desk_.Drag(from, to);
      return true;
    }
    case Kind::key: desk_.Key(step.vk, step.shift); return true;
    case Kind::type: desk_.Type(from_utf8(step.text)); return true;
    case Kind::wait: Pass(step.ms); return true;
    case Kind::shot:
      if (!ui_.Settle() || !desk_.SaveScreen(step.text)) {
        std::fprintf(stderr, "vq_uidriver: cannot write %s\n", step.text.c_str());
        return false;
      }
      return true;
    case Kind::menu: {
      const std::u16string layout = from_utf8(step.text);
      const size_t cut = layout.find_last_of(u"\\/");
      const std::u16string folder = layout.substr(0, cut);
      const std::u16string file = layout.substr(cut + 1);
      ui_.Post([folder, file, x = step.from_x, y = step.from_y] {
        const Hwnd main = VaultiqMainApp::GetInstance().GetMainHwnd();
        if (zuruva::IMenuBox* menu = zuruva::CreateMenu(folder.c_str(), file.c_str(), nullptr, main))
          Print("menu " + to_utf8(zuruva::TrackMenu(menu, 0, x, y, main, 0)));
      });
      return true;
    }
    case Kind::endmenu: ui_.Query([] { zuruva::MenuWnd::CloseMenus(Hwnd{}); }); return true;
  }
  return false;
}

void Driver::PerformHolds(const Step& step) {
  if (step.kind == Step::Kind::scan && step.name == "hold") {
    TheScanHold().Hold(static_cast<int>(step.code), static_cast<float>(step.wparam));
  } else if (step.kind == Step::Kind::scan) {
    TheScanHold().Release();
  } else if (step.kind == Step::Kind::size) {
    ui_.Query([&] {
      const Hwnd main = VaultiqMainApp::GetInstance().GetMainHwnd();
      Rect now;
      get_window_rect(main, &now);
      move_window(main, now.left, now.top, static_cast<int>(step.wparam), static_cast<int>(step.lparam), true);
    });
  } else {
    static std::vector<RecvFolderPlace> extra;
    ui_.Query([&] {
      extra.push_back({from_utf8(step.name), step.text});
      SetRecvFolderPlacesForTesting([] {
        std::vector<RecvFolderPlace> places{
            {zuruva::GetLangText(u"STRID_SELECT_FOLDER_HOME"), vq::platform::home_folder()}};
        places.insert(places.end(), extra.begin(), extra.end());
        return places;
      });
    });
  }
}

void Driver::Pass(int ms) {
  constexpr int kSlice = 10;
  for (int done = 0; done < ms; done += kSlice) {
    const int slice = std::min(kSlice, ms - done);
    if (headless_)
      desk_.Wait(slice);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(slice));
    ui_.Settle();
  }
}

// A control covered by another (the loading overlay over the home page while
// the disks are listed again) would give its click to the cover: the click
// waits until the control can take it, as a user would.
std::optional<Point> Driver::CenterOf(const std::string& name) {
  const auto deadline = std::chrono::steady_clock::now() + kStateWait;
  for (;;) {
    bool shown = false;
    std::string cover;
    std::optional<Point> at;
    ui_.Query([&] {
      zuruva::ControlBase* control = FindShown(from_utf8(name));
      if (control == nullptr || control->GetWindow() == nullptr)
        return;
      shown = true;
      const zuruva::Rect r = control->GetScrolledPos();
      Point p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
      // A part of the control, or a box it sits in that takes its clicks for
      // it, passes the click on; any other control covers it.
      if (const zuruva::ControlBase* hit = control->GetWindow()->FindControlAtPoint(p);
          hit != nullptr && !control->IsAncestorOf(hit) && !hit->IsAncestorOf(control)) {
        cover = *hit->GetName() == u'\0' ? "an unnamed control" : "\"" + to_utf8(hit->GetName()) + "\"";
        return;
      }
      client_to_screen(control->GetWindow()->GetHwnd(), &p);
      at = p;
    });
    if (at)
      return at;
    if (!shown) {
      std::fprintf(stderr, "vq_uidriver: no visible control \"%s\"\n", name.c_str());
      return std::nullopt;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      std::fprintf(stderr, "vq_uidriver: waited 30 s for \"%s\" to be uncovered; %s is over it\n", name.c_str(),
                   cover.c_str());
      return std::nullopt;
    }
    Pass(10);
  }
}

void Driver::WatchRecoveries() {
  ui_.Query([recoveries = recoveries_] {
    // Every run shows its first file's texts as it starts, before its
    // window's loop runs.
    SetProgressTextsObserverForTesting([recoveries](const std::u16string& counts, const std::u16string&) {
      if (counts.rfind(u"0/", 0) == 0)
        ++recoveries->begun;
    });
  });
}

bool Driver::StateHolds(const std::string& state, uint64_t* progress) {
  bool holds = false;
  *progress = TheScanHold().EventsPassed();
  ui_.Query([&] {
    const Hwnd main = VaultiqMainApp::GetInstance().GetMainHwnd();
    const auto shown = [main](const char16_t* name) {
      zuruva::IControl* control = vq::testing::FindWindowControl(main, name);
      return control != nullptr && control->IsVisible();
    };
    const auto page = [main](int index) {
      auto* content = dynamic_cast<zuruva::ITabBox*>(vq::testing::FindWindowControl(main, u"content"));
      return content != nullptr && content->GetCurSel() == index;
    };
    const bool box = static_cast<bool>(vq::testing::TopMessageBox());
    const bool toast = static_cast<bool>(find_window(kNotifyTipsWindowClass, nullptr));
    const bool menu = !zuruva::MenuWnd::OpenMenus().empty();
    const bool picker = static_cast<bool>(find_window(kSelectRecoveryFolderWindowClass, nullptr));
    const bool recovery = static_cast<bool>(find_window(kRecoveryProgressWindowClass, nullptr));
    const bool unlock = static_cast<bool>(find_window(kBitLockerUnlockWindowClass, nullptr));
    holds = (state == "loaded" && main && !shown(u"main_loading_box")) || (state == "box" && box) ||
            (state == "no-box" && !box) || (state == "toast" && toast) || (state == "no-toast" && !toast) ||
            (state == "menu" && menu) || (state == "no-menu" && !menu) || (state == "home" && page(0)) ||
            (state == "scan" && page(1)) || (state == "picker" && picker) || (state == "no-picker" && !picker) ||
            (state == "recovery" && recovery) || (state == "no-recovery" && !recovery) ||
            (state == "unlock" && unlock) || (state == "no-unlock" && !unlock) ||
            (state == "deep-page" && GlobalStateManager::GetInstance().IsDeepRecoveryMode()) ||
            (state == "scan-held" && TheScanHold().Reached()) || (state == "searched" && SearchAnswered(main)) ||
            to_utf8(ScanStateName(GlobalStateManager::GetInstance().GetScanState())) == state;
    // A run began since the last such wait, and its window has gone: the
    // run is over (the window of a run not yet begun is no window either).
    if (state == "recovered" && recoveries_->begun > recoveries_->waited && !recovery) {
      recoveries_->waited = recoveries_->begun;
      holds = true;
    }
  });
  return holds;
}

// The deadline moves while the engine reports events: a scan or a recovery
// that goes on slowly on a loaded machine is waited for, one that stalls
// is not.
bool Driver::WaitState(const std::string& state) {
  uint64_t seen = 0;
  auto deadline = std::chrono::steady_clock::now() + kStateWait;
  for (uint64_t progress = 0; !StateHolds(state, &progress); Pass(10)) {
    const auto now = std::chrono::steady_clock::now();
    if (progress != seen) {
      seen = progress;
      deadline = now + kStateWait;
    } else if (now > deadline) {
      std::fprintf(stderr, "vq_uidriver: waited 30 s for %s without the engine reporting anything\n", state.c_str());
      return false;
    }
  }
  return true;
}

bool Driver::ExpectText(const std::string& name, const std::string& text) {
  std::optional<std::u16string> shown;
  ui_.Query([&] {
    zuruva::IControl* control = dynamic_cast<zuruva::IControl*>(FindShown(from_utf8(name)));
    if (auto* edit = dynamic_cast<zuruva::IRichEdit*>(control))
      shown = edit->GetText();
    else if (auto* label = dynamic_cast<zuruva::ILabel*>(control))
      shown = label->GetText();
  });
  if (shown && *shown == from_utf8(text))
    return true;
  std::fprintf(stderr, "vq_uidriver: %s shows \"%s\", not \"%s\"\n", name.c_str(),
               shown ? OneLine(*shown).c_str() : "(no such control)", text.c_str());
  return false;
}

bool Driver::ExpectFocus(const std::string& name) {
  std::string focused = "(no focus)";
  ui_.Query([&] {
    zuruva::Window* window = FrameworkWindow(get_focus());
    if (zuruva::ControlBase* control = window != nullptr ? window->GetFocusControl() : nullptr)
      focused = to_utf8(control->GetName());
  });
  if (focused == name)
    return true;
  std::fprintf(stderr, "vq_uidriver: the focus is on %s, not %s\n", focused.c_str(), name.c_str());
  return false;
}

namespace {

// Whether a label of the subtree shows `text` (any text for an empty one).
bool ShowsText(zuruva::ControlBase* control, const std::u16string& text) {
  if (text.empty())
    return true;
  if (auto* label = dynamic_cast<zuruva::ILabel*>(control);
      label != nullptr && std::u16string_view(label->GetText()).find(text) != std::u16string_view::npos)
    return true;
  auto* box = dynamic_cast<zuruva::BoxBase*>(control);
  for (int i = 0; box != nullptr && i < box->GetCount(); ++i) {
    if (ShowsText(box->GetItemAt(i), text))
      return true;
  }
  return false;
}

}  // namespace

bool Driver::TabTo(const std::string& name, const std::string& text) {
  constexpr int kMostPresses = 64;
  for (int press = 0; press < kMostPresses; ++press) {
    desk_.Key(VK_TAB, false);
    if (!ui_.Settle())
      return false;
    bool there = false;
    ui_.Query([&] {
      zuruva::Window* window = FrameworkWindow(get_focus());
      zuruva::ControlBase* control = window != nullptr ? window->GetFocusControl() : nullptr;
      there = control != nullptr && to_utf8(control->GetName()) == name && ShowsText(control, from_utf8(text));
    });
    if (there)
      return true;
  }
  std::fprintf(stderr, "vq_uidriver: Tab does not reach %s %s\n", name.c_str(), text.c_str());
  return false;
}

bool Driver::ShowControl(const std::string& name) {
  bool shown = false;
  ui_.Query([&] {
    const Hwnd main = VaultiqMainApp::GetInstance().GetMainHwnd();
    if (zuruva::IControl* control = vq::testing::FindWindowControl(main, from_utf8(name).c_str())) {
      control->SetVisible(true);
      shown = true;
    }
  });
  if (!shown)
    std::fprintf(stderr, "vq_uidriver: no control \"%s\" in the main window\n", name.c_str());
  return shown;
}

void Driver::ShowBox(const std::string& layout) {
  ui_.Post([layout] {
    const std::u16string ok = zuruva::GetLangText(u"STRID_OK");
    if (layout == "rich") {
      ShowMessageTips(VaultiqMainApp::GetInstance().GetMainHwnd(), MakeCloseConfirmation());
      return;
    }
    MessageTipsParam param(u"", layout == "loading" ? u"" : ok, zuruva::GetLangText(u"STRID_MAINWND_SSD_TRIM"));
    if (layout == "loading") {
      param.layout = kTipsLayoutLoading;
      param.loading_title = zuruva::GetLangText(u"STRID_LOADING_DRIVE_INFO");
      param.loading_sub_title = zuruva::GetLangText(u"STRID_LOADING_WAIT_MINITE");
    }
    ShowMessageTips(VaultiqMainApp::GetInstance().GetMainHwnd(), param);
  });
}

void Driver::ShowToast(const std::string& kind) {
  const int value = kind == "failed" ? kNotifyFailed : kind == "warning" ? kNotifyWarning : kNotifySuccess;
  const char16_t* text = value == kNotifyFailed ? u"STRID_MAINWND_TRIM_FAILED" : u"STRID_MAINWND_TRIM_SUCCESS";
  ui_.Post(
      [value, text] { ShowNotifyTips(VaultiqMainApp::GetInstance().GetMainHwnd(), value, zuruva::GetLangText(text)); });
}

void Driver::HoldQueue(int slot, std::shared_ptr<std::promise<void>>& hold, bool keep, std::chrono::milliseconds most) {
  if (hold) {
    hold->set_value();
    hold.reset();
  }
  if (!keep)
    return;
  hold = std::make_shared<std::promise<void>>();
  ThreadPool::PostTask(static_cast<ThreadSlot>(slot),
                       [released = hold->get_future().share(), most] { released.wait_for(most); });
}

void Driver::ReportNews() {
  std::optional<vq::testing::SeenBox> box;
  Hwnd top;
  Hwnd toast;
  std::u16string toast_text;
  ui_.Query([&] {
    top = vq::testing::TopMessageBox();
    if (top && top != reported_box_)
      box = vq::testing::DescribeBox(top);
    toast = find_window(kNotifyTipsWindowClass, nullptr);
    if (auto* label = dynamic_cast<zuruva::ILabel*>(vq::testing::FindWindowControl(toast, u"notify_tips_label")))
      toast_text = label->GetText();
  });
  if (box) {
    std::string buttons;
    for (const std::u16string& b : box->buttons)
      buttons += (buttons.empty() ? "" : ", ") + to_utf8(b);
    Print("box: " + OneLine(box->title) + " | " + OneLine(box->text) + " | " + buttons);
  }
  reported_box_ = top;
  if (toast && toast != reported_toast_)
    Print("toast: " + OneLine(toast_text));
  reported_toast_ = toast;
  for (const std::u16string& type : telemetry_.TakeTypes())
    Print("event: " + to_utf8(type));
  for (const std::vector<std::u16string>& call : TakeUpdateCalls()) {
    if (call.size() == 26)
      Print("update: " + to_utf8(call[0]) + " silent=" + to_utf8(call[9]) + " position=" + to_utf8(call[13]) +
            " language=" + to_utf8(call[25]));
  }
}

}  // namespace vq::uidriver
