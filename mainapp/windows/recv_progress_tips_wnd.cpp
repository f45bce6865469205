#include "mainapp/windows/recv_progress_tips_wnd.h"

#include <atomic>
#include <thread>
#include <utility>

#include "common/log_writer.h"
#include "common/system_utils.h"
#include "mainapp/scancore/kr_logic_manager.h"
#include "mainapp/scancore/main_window_messages.h"
#include "mainapp/windows/process_end.h"
#include "mainapp/windows/window_fit.h"
#include "platform/text/wformat.h"
#include "platform/window/input.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_loop.h"
#include "platform/window/message_queue.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "platform/window/window_centering.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_timer.h"
#include "zuruva_find.h"

using namespace vq::win;

namespace {

constexpr uint32_t kProgressStyle = 0x06CF0000;
constexpr uint32_t WM_BRING_TO_FRONT = 0x2403;
constexpr uintptr_t kTextsTimer = 1;
// Small files end by the thousand a second: a paint for each would cost
// the run more than the files.
constexpr std::chrono::milliseconds kTextsInterval{50};

std::function<void(const std::u16string&, const std::u16string&)>& TextsObserver() {
  static std::function<void(const std::u16string&, const std::u16string&)> observer;
  return observer;
}

std::atomic<uint64_t> g_texts_shown{0};

std::function<std::chrono::steady_clock::time_point()>& TextsClock() {
  static std::function<std::chrono::steady_clock::time_point()> clock;
  return clock;
}

std::chrono::steady_clock::time_point Now() { return TextsClock() ? TextsClock()() : std::chrono::steady_clock::now(); }

// The window of the run under way (one at a time: it is modal), and whether
// the program is to end once that run has.
RecvProgressTipsWnd* g_shown = nullptr;
bool g_exit_after_run = false;

// The run's own end closes the window (or it went another way).
bool RunClosed(Hwnd hwnd, RecvProgressTipsWnd* shown, const Msg* msg) {
  if (!is_window(hwnd))
    return true;
  return msg != nullptr && msg->message == WM_CLOSE && msg->hwnd == hwnd && shown->Run() != nullptr &&
         shown->Run()->Ended();
}

// The loop met a WM_QUIT while the run goes on: the display went, as at the
// end of the session. The run stops as Stop stops it and its end is waited
// for, at most kExitWait: a display that went answers every wait of the
// loop with another quit, so the loop is run again after a short pause
// until the run's end has closed the window. The last quit seen.
int32_t FinishRunAfterQuit(Hwnd hwnd, RecvProgressTipsWnd* shown, int32_t quit) {
  WriteLog(kLogTrace, u"RecvProgressTipsWnd::consumer", __LINE__, u"quit during the run: stopping it first");
  shown->Run()->Stop();
  const auto deadline = std::chrono::steady_clock::now() + kExitWait;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::optional<int32_t> again =
        MessageLoop().run_until([hwnd, shown](const Msg* msg) { return RunClosed(hwnd, shown, msg); });
    if (!again)
      break;
    quit = *again;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return quit;
}

}  // namespace

bool StopRecoveryForExit() {
  if (g_shown == nullptr || g_shown->Run() == nullptr)
    return false;
  WriteLog(kLogTrace, u"RecvProgressTipsWnd::StopRecoveryForExit", __LINE__, u"the program closes: stop the run first");
  g_exit_after_run = true;
  g_shown->Run()->Stop();
  return true;
}

void SetProgressTextsObserverForTesting(std::function<void(const std::u16string&, const std::u16string&)> observer) {
  TextsObserver() = std::move(observer);
}

uint64_t ProgressTextsShownForTesting() { return g_texts_shown.load(std::memory_order_relaxed); }

void SetProgressClockForTesting(std::function<std::chrono::steady_clock::time_point()> clock) {
  TextsClock() = std::move(clock);
}

RecvProgressTipsWnd::RecvProgressTipsWnd(std::u16string destination, UIItemList items)
    : destination_(std::move(destination)), items_(std::move(items)) {}

// The run's consumer is joined before the window object goes.
RecvProgressTipsWnd::~RecvProgressTipsWnd() { run_.reset(); }

int RecvProgressTipsWnd::GetWndClassName(WndClass* wndclass) {
  wndclass->class_name = kRecoveryProgressWindowClass;
  return 0;
}

void RecvProgressTipsWnd::OnStartMessage(Hwnd hwnd) {
  tinywin::OnStartMessage(hwnd);
  run_ = std::make_unique<RecoveryRun>(
      hwnd, destination_, items_,
      [this](size_t index, size_t total, const std::u16string& name) { UpdateProgressTexts(index, total, name); });
  vq::win::center_window(hwnd);
  Bind(u"btn_close", zuruva::EVENT_CLICK, [this](zuruva::_Msg*) { ShowPage(u"sure"); });
  Bind(u"btn_stop_recv", zuruva::EVENT_CLICK, [this](zuruva::_Msg*) { ShowPage(u"sure"); });
  Bind(u"btn_continue_recv", zuruva::EVENT_CLICK, [this](zuruva::_Msg*) { ShowPage(u"progress"); });
  Bind(u"btn_sure_stop_recv", zuruva::EVENT_CLICK, [this](zuruva::_Msg*) {
    if (run_)
      run_->Stop();
  });
  // Stop takes the keyboard from the start.
  ShowPage(u"progress");
  run_->Start();
}

LResult RecvProgressTipsWnd::HandleMessage(uint32_t message, WParam wparam, LParam lparam, bool& handled) {
  if (message == WM_RECOVERY_PROGRESS && run_) {
    run_->OnEvent(static_cast<int>(wparam), static_cast<int>(lparam));
    if (run_->Finishing())
      ShowPendingTexts(true);
    handled = true;
  } else if (message == WM_TIMER && wparam == kTextsTimer) {
    kill_timer(hwnd_, kTextsTimer);
    timer_ = false;
    ShowPendingTexts(false);
    handled = true;
  } else if (message == WM_CLOSE && run_ && !run_->Ended()) {
    // Only the run's end closes the window: another close asks to stop.
    ShowPage(u"sure");
    handled = true;
  } else if (message == WM_NATIVEDESTROYED && run_ && !run_->Ended()) {
    // Destroyed from outside, the window can no longer ask: the run stops as
    // Stop stops it, and its end closes the window.
    run_->Stop();
    handled = true;
  } else if (message == WM_KEYDOWN && wparam == VK_ESCAPE && run_ && !run_->Ended()) {
    // Escape asks to stop; on the question it is the safe answer, Continue.
    ShowPage(Page() == u"sure" ? u"progress" : u"sure");
    handled = true;
  } else if (message == WM_KEYDOWN && wparam == VK_TAB) {
    MoveFocus(get_key_state(VK_SHIFT) < 0);
    handled = true;
  } else if (message == WM_BRING_TO_FRONT) {
    ForceForegroundWindow(hwnd_);
    handled = true;
  }
  return 0;
}

void RecvProgressTipsWnd::ShowPage(const char16_t* page) {
  if (auto* tabs = zuruva::FindControlAs<zuruva::ITabBox>(hwnd_, u"progress_tab"))
    tabs->SelectItem(page);
  // The page's primary button takes the keyboard.
  const char16_t* focus = std::u16string_view(page) == u"sure" ? u"btn_continue_recv" : u"btn_stop_recv";
  if (auto* button = zuruva::FindControlAs<zuruva::IControl>(hwnd_, focus))
    button->SetFocus();
}

// Tab walks the page's buttons only.
void RecvProgressTipsWnd::MoveFocus(bool backward) {
  static constexpr const char16_t* kProgress[] = {u"btn_stop_recv", u"btn_close"};
  static constexpr const char16_t* kSure[] = {u"btn_continue_recv", u"btn_sure_stop_recv", u"btn_close"};
  if (Page() == u"sure")
    MoveFocusAmong(hwnd_, kSure, backward);
  else
    MoveFocusAmong(hwnd_, kProgress, backward);
}

std::u16string RecvProgressTipsWnd::Page() const {
  auto* tabs = zuruva::FindControlAs<zuruva::ITabBox>(hwnd_, u"progress_tab");
  if (tabs == nullptr || tabs->GetCurSel() < 0)
    return {};
  zuruva::IControl* shown = tabs->GetItemAt(tabs->GetCurSel());
  return shown != nullptr ? std::u16string(shown->GetName()) : std::u16string();
}

void RecvProgressTipsWnd::UpdateProgressTexts(size_t index, size_t total, const std::u16string& name) {
  pending_ = Texts{index, total, name};
  ShowPendingTexts(false);
}

// The pending texts on the labels when their slot has come (or `last`),
// else a timer for the slot.
void RecvProgressTipsWnd::ShowPendingTexts(bool last) {
  if (!pending_)
    return;
  const auto now = Now();
  if (!last && shown_at_ && now - *shown_at_ < kTextsInterval) {
    if (!timer_) {
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(kTextsInterval - (now - *shown_at_));
      timer_ = set_timer(hwnd_, kTextsTimer, static_cast<uint32_t>(wait.count()), nullptr) != 0;
    }
    return;
  }
  if (timer_) {
    kill_timer(hwnd_, kTextsTimer);
    timer_ = false;
  }
  shown_at_ = now;
  ShowTexts(*pending_);
  pending_.reset();
}

void RecvProgressTipsWnd::ShowTexts(const Texts& texts) {
  const size_t index = texts.index;
  const size_t total = texts.total;
  const std::u16string counts = vq::text::wformat(u"%d/%d", static_cast<int>(index), static_cast<int>(total));
  const double percent = total != 0 ? static_cast<double>(index) * 100.0 / static_cast<double>(total) : 0.0;
  const std::u16string percent_text = vq::text::wformat(u"%d%%", static_cast<int>(percent));
  if (auto* label = zuruva::FindControlAs<zuruva::ILabel>(hwnd_, u"lb_counts"))
    label->SetText(counts.c_str());
  if (auto* label = zuruva::FindControlAs<zuruva::ILabel>(hwnd_, u"lb_recverying"))
    label->SetText(vq::text::wformat(zuruva::GetLangText(u"STRID_RECV_CURRENT_FILE"), texts.name).c_str());
  if (auto* label = zuruva::FindControlAs<zuruva::ILabel>(hwnd_, u"lb_progress_percent"))
    label->SetText(percent_text.c_str());
  if (auto* bar = zuruva::FindControlAs<zuruva::IProgress>(hwnd_, u"recv_progress"))
    bar->SetValue(percent);
  g_texts_shown.fetch_add(1, std::memory_order_relaxed);
  if (TextsObserver())
    TextsObserver()(counts, percent_text);
}

std::optional<RecoveryOutcome> ShowRecvProgressTips(Hwnd owner, const std::u16string& destination,
                                                    const UIItemList& items) {
  KrLogicManager::GetInstance().ResetRecoveryCancel();
  auto window = std::make_unique<RecvProgressTipsWnd>(destination, items);
  const Hwnd hwnd = zuruva::CreateWindowFromXml(u"xml/Wnd", u"RecvProgressTipsWnd.xml", window.get(), owner, u"",
                                                kProgressStyle, 0, nullptr);
  if (!hwnd)
    return std::nullopt;
  show_window(hwnd, SW_SHOW);
  if (owner)
    enable_window(owner, false);
  RecvProgressTipsWnd* shown = window.get();
  g_shown = shown;
  std::optional<int32_t> quit =
      MessageLoop().run_until([hwnd, shown](const Msg* msg) { return RunClosed(hwnd, shown, msg); });
  if (quit && is_window(hwnd) && shown->Run() != nullptr && !shown->Run()->Ended())
    quit = FinishRunAfterQuit(hwnd, shown, *quit);
  g_shown = nullptr;
  std::optional<RecoveryOutcome> outcome;
  if (shown->Run() != nullptr)
    outcome = shown->Run()->Outcome();
  if (quit)
    post_quit_message(*quit);
  if (owner) {
    enable_window(owner, true);
    set_focus(owner);
  }
  if (is_window(hwnd))
    destroy_window(hwnd);
  if (std::exchange(g_exit_after_run, false)) {
    window.reset();  // the run's consumer is joined first
    WriteLog(kLogTrace, u"RecvProgressTipsWnd::StopRecoveryForExit", __LINE__, u"the run ended: the program ends");
    EndProcessNow(0);
    return std::nullopt;
  }
  return outcome;
}
