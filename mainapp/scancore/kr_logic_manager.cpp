#include "mainapp/scancore/kr_logic_manager.h"

#include <new>

#include "common/log_writer.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/host_callbacks.h"
#include "platform/folders/folders.h"

EngineApi g_EngineApi{sizeof(EngineApi)};

KrLogicManager& KrLogicManager::GetInstance() {
  static KrLogicManager* instance = new KrLogicManager();  // lives until the process ends
  return *instance;
}

int KrLogicManager::InitKrLogic() {
  return InitKrLogicFrom(vq::platform::program_module_path(vq::platform::module_file_name("Kr.dll")));
}

int KrLogicManager::InitKrLogicFrom(const std::string& path) {
  if (path.empty() || !vq::platform::is_regular_file(path))
    return kEngineFileMissing;
  vq::platform::Module module = vq::platform::Module::load_path(path);
  auto initialize = reinterpret_cast<kr_initialize_fn>(module.symbol("initialize"));
  const bool loaded = module.loaded();
  {
    std::lock_guard lock(modules_lock_);
    modules_.push_back(std::move(module));  // a loaded module stays loaded, whatever follows
  }
  if (!loaded)
    return kEngineNotLoadable;
  if (initialize == nullptr)
    return kEngineNoInitialize;
  FillHostCallbacks(&callbacks_);
  if (initialize(&callbacks_, &g_EngineApi) == 0)
    return kEngineRefused;
  if (!g_EngineApi.open_volume || !g_EngineApi.open_disk || !g_EngineApi.start_scan || !g_EngineApi.recover_item)
    return kEngineIncomplete;
  return kEngineLoaded;
}

void KrLogicManager::PauseScan() {
  if (auto controller = GetScanController())
    controller->pause();
}

void KrLogicManager::ResumeScan() {
  if (auto controller = GetScanController())
    controller->resume();
}

void KrLogicManager::StopScan() {
  stop_.exchange(1);
  if (auto controller = GetScanController()) {
    if (controller->is_paused())
      controller->resume();
    controller->cancel();
  }
  latch_.Stop();
}

void KrLogicManager::CancelRecovery() {
  if (auto controller = GetRecoveryController())
    controller->cancel();
}

void KrLogicManager::ResetRecoveryCancel() {
  if (auto controller = GetRecoveryController())
    controller->clear_cancel();
}

int*& KrLogicManager::RecoveryOutcome() {
  thread_local int* outcome = nullptr;
  return outcome;
}

int KrLogicManager::RecoverItem(void* context, volume_handle* volume, const std::u16string& destination) {
  int outcome = kRecoveryNoOutcome;
  if (g_EngineApi.recover_item) {
    // The engine tells its events on this thread, during the call.
    RecoveryOutcome() = &outcome;
    g_EngineApi.recover_item(volume, context, destination.c_str());
    RecoveryOutcome() = nullptr;
  }
  return outcome;
}

void KrLogicManager::GetItemNameAndSize(void* context, std::u16string& name, uint64_t& size) {
  if (context == nullptr)
    return;
  const char16_t* text = g_EngineApi.item_name ? g_EngineApi.item_name(context) : nullptr;
  name = text ? std::u16string(text) : std::u16string();
  size = g_EngineApi.item_size ? g_EngineApi.item_size(context) : 0;
}

void KrLogicManager::ResetScanFlags() {
  deep_scan_.exchange(0);
  stop_.exchange(0);
  unreadable_sectors_.exchange(0);
  latch_.Arm();
}

bool KrLogicManager::CreateControllers() {
  std::shared_ptr<KrController> scan(new (std::nothrow) KrController());
  std::shared_ptr<KrController> recovery(new (std::nothrow) KrController());
  if (scan)
    scan->mark_started();
  std::lock_guard lock(controllers_lock_);
  scan_controller_ = scan;
  recovery_controller_ = recovery;
  return scan && recovery;
}

std::shared_ptr<KrController> KrLogicManager::GetScanController() const {
  std::lock_guard lock(controllers_lock_);
  return scan_controller_;
}

std::shared_ptr<KrController> KrLogicManager::GetRecoveryController() const {
  std::lock_guard lock(controllers_lock_);
  return recovery_controller_;
}

int KrLogicManager::WaitForDeepScan() {
  constexpr char16_t kFunction[] = u"waitfor_deep_scan";
  if (IsDeepScan()) {
    WriteLog(kLogTrace, kFunction, __LINE__, u"excute deep is true, start deep scan, return 1");
    return 1;
  }
  const DeepScanLatch::Release release = latch_.Wait();
  if (release == DeepScanLatch::Release::answered && IsDeepScan()) {
    WriteLog(kLogTrace, kFunction, __LINE__, u"start deep scan, return 1");
    return 1;
  }
  if (release != DeepScanLatch::Release::answered || IsStopRequested() ||
      GlobalStateManager::GetInstance().IsGoHome()) {
    WriteLog(kLogTrace, kFunction, __LINE__, u"stop scan, return 2");
    return 2;
  }
  WriteLog(kLogTrace, kFunction, __LINE__, u"finish scan, return 0");
  return 0;
}

void KrLogicManager::Shutdown() {
  latch_.ShutDown();
  StopScan();
  CancelRecovery();
}

void KrLogicManager::ScanProgressChanged(int event, float value) {
  if (ScanEventRelay* relay = relay_.load())
    relay->ScanProgressChanged(event, value);
}
