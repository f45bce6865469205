#include "zuruva/atspi/atspi_bridge.h"

#include <atk-bridge.h>
#include <atspi/atspi.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include "platform/thread/thread.h"
#include "platform/window/desktop.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "zuruva/atspi/atk_element.h"
#include "zuruva/atspi/ui_caller.h"

namespace zuruva::atspi {
namespace {

using namespace vq::win;

class Bridge final : public ElementTree, public IUiaHost {
 public:
  explicit Bridge(std::string app_name) : app_name_(std::move(app_name)) {}

  bool Start();
  void Stop();

  UiCaller& Ui() override { return ui_; }
  std::vector<AtkObject*> ChildrenOf(AtkObject* element) override;

  LResult ReturnRawElementProvider(Hwnd /*hwnd*/, WParam /*wparam*/, LParam /*lparam*/,
                                   IRawElementProviderSimple* provider) override {
    if (provider != nullptr && captured_ == nullptr) {
      provider->AddRef();
      captured_ = provider;
    }
    return 1;
  }
  HRESULT HostProviderFromHwnd(Hwnd /*hwnd*/, IRawElementProviderSimple** out) override {
    *out = nullptr;
    return S_OK;
  }

  AtkObject* Root();

 private:
  void Run();
  std::vector<FoundProvider> Windows();
  AtkObject* ElementFor(FoundProvider found, AtkObject* parent);

  std::string app_name_;
  UiCaller ui_;
  vq::platform::Thread thread_;
  GMainLoop* loop_ = nullptr;
  std::atomic<bool> quit_ = false;
  IUiaHost* previous_host_ = nullptr;
  // GLib thread.
  AtkObject* root_ = nullptr;
  std::map<IUnknown*, AtkObject*> elements_;  // each holds its provider
  // UI thread: what a window handed over while asked.
  IRawElementProviderSimple* captured_ = nullptr;
};

Bridge* running = nullptr;
bool started_once = false;

AtkObject* UtilGetRoot() { return running != nullptr ? running->Root() : nullptr; }
const gchar* UtilGetToolkitName() { return "zuruva"; }
const gchar* UtilGetToolkitVersion() { return "1.0"; }

bool Bridge::Start() {
  // Asked on this thread once; the bridge reuses the connection.
  if (atspi_get_a11y_bus() == nullptr)
    return false;
  if (!ui_.Open())
    return false;
  previous_host_ = GetUiaHost();
  SetUiaHost(this);
  AtkUtilClass* util = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
  util->get_root = UtilGetRoot;
  util->get_toolkit_name = UtilGetToolkitName;
  util->get_toolkit_version = UtilGetToolkitVersion;
  g_type_class_unref(util);
  loop_ = g_main_loop_new(nullptr, FALSE);
  thread_ = vq::platform::Thread("AT-SPI Bridge", [this] { Run(); });
  return true;
}

void Bridge::Run() {
  if (atk_bridge_adaptor_init(nullptr, nullptr) == 0) {
    if (!quit_)
      g_main_loop_run(loop_);
    atk_bridge_adaptor_cleanup();
  }
  for (auto& [identity, element] : elements_)
    g_object_unref(element);
  elements_.clear();
  if (root_ != nullptr)
    g_object_unref(root_);
  root_ = nullptr;
  ui_.Finish();
}

void Bridge::Stop() {
  ui_.BeginClosing();
  quit_ = true;
  g_idle_add(
      [](gpointer loop) {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      loop_);
  ui_.CloseAfterFinish();
  thread_.join();
  g_main_loop_unref(loop_);
  SetUiaHost(previous_host_);
}

AtkObject* Bridge::Root() {
  if (root_ == nullptr)
    root_ = NewApplicationElement(*this, app_name_);
  return root_;
}

// The shown top-level windows of this thread that hand over a provider,
// less the click-through ones (shadows), which nobody can use.
std::vector<FoundProvider> Bridge::Windows() {
  std::vector<FoundProvider> windows;
  const uint32_t thread = get_current_thread_id();
  for (const WindowView& view : desktop_snapshot()) {
    if ((get_window_long_ptr(view.hwnd, GWL_STYLE) & WS_CHILD) != 0 ||
        (get_window_long_ptr(view.hwnd, GWL_EXSTYLE) & WS_EX_TRANSPARENT) != 0 ||
        get_window_thread_id(view.hwnd) != thread)
      continue;
    captured_ = nullptr;
    send_message(view.hwnd, WM_GETOBJECT, 0, UiaRootObjectId);
    if (captured_ != nullptr)
      windows.push_back(Adopt(captured_));
    captured_ = nullptr;
  }
  return windows;
}

std::vector<AtkObject*> Bridge::ChildrenOf(AtkObject* element) {
  IRawElementProviderSimple* provider = ProviderOf(element);
  std::vector<FoundProvider> found;
  ui_.Call([&] { found = provider == nullptr ? Windows() : ReadChildren(provider); });
  std::vector<AtkObject*> children;
  for (const FoundProvider& f : found) {
    if (AtkObject* child = ElementFor(f, element))
      children.push_back(child);
  }
  return children;
}

AtkObject* Bridge::ElementFor(FoundProvider found, AtkObject* parent) {
  const auto known = elements_.find(found.identity);
  if (known != elements_.end()) {
    found.simple->Release();
    if (known->second->accessible_parent != parent)
      atk_object_set_parent(known->second, parent);
    return known->second;
  }
  ElementState state;
  ui_.Call([&] { state = ReadState(found.simple); });
  AtkObject* element = NewProviderElement(*this, found, state);
  atk_object_set_parent(element, parent);
  elements_.emplace(found.identity, element);
  return element;
}

}  // namespace

bool StartAtspiBridge(const std::string& app_name) {
  if (running != nullptr)
    return true;
  if (started_once || !IsUiAutomationOn())
    return false;
  std::string name = app_name;
  if (name.empty()) {
    std::error_code ec;
    name = std::filesystem::read_symlink("/proc/self/exe", ec).filename().string();
  }
  auto bridge = std::make_unique<Bridge>(name);
  running = bridge.get();
  if (!bridge->Start()) {
    running = nullptr;
    return false;
  }
  (void)bridge.release();  // `running` owns it until StopAtspiBridge
  started_once = true;
  return true;
}

void StopAtspiBridge() {
  if (running == nullptr)
    return;
  running->Stop();
  delete running;
  running = nullptr;
}

}  // namespace zuruva::atspi
