#include "mainapp/scancore/host_callbacks.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "common/log_writer.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/host_record.h"
#include "mainapp/scancore/kr_logic_manager.h"
#include "mainapp/scancore/main_window_messages.h"
#include "platform/clock/clock.h"
#include "platform/window/message_queue.h"

namespace {

// Touched only by host_data, i.e. by the SCAN thread.
std::optional<uint64_t> g_last_data_arrival_ms;

thread_local int t_last_host_error = 0;

uint64_t tick_count_64() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(vq::platform::current_clock().now()).count());
}

void announce_data_arrival() {
  const uint64_t now = tick_count_64();
  if (g_last_data_arrival_ms && now - *g_last_data_arrival_ms <= kDataArrivalIntervalMs)
    return;
  const vq::win::Hwnd main = VaultiqMainApp::GetInstance().GetMainHwnd();
  if (main)
    vq::win::send_message(main, WM_SCAN_DATA_ARRIVED, 0, 0);
  g_last_data_arrival_ms = now;
}

using WithStatus = void (ScanRecordSink::*)(int, HostRecord);

// The task holds the record until it runs; a task the queue drops (posted
// after the queues stopped, or discarded at the stop) frees it.
void post_to_sink(WithStatus member, int status, HostRecord record) {
  auto held = std::make_shared<HostRecord>(std::move(record));
  ThreadPool::PostTask(ThreadSlot::Data, [member, status, held] {
    if (ScanRecordSink* sink = KrLogicManager::GetInstance().GetScanRecordSink())
      (sink->*member)(status, std::move(*held));
  });
}

void post_found_file(HostRecord record) {
  auto held = std::make_shared<HostRecord>(std::move(record));
  ThreadPool::PostTask(ThreadSlot::Data, [held] {
    if (ScanRecordSink* sink = KrLogicManager::GetInstance().GetScanRecordSink())
      sink->InsertFoundFile(std::move(*held));
  });
}

void host_log(const char16_t* /*line*/) {}

}  // namespace

void* host_alloc(uint32_t size) { return std::malloc(size); }

void host_free(void* block) {
  if (block != nullptr)
    std::free(block);
}

void host_notify(int event, float value) { KrLogicManager::GetInstance().ScanProgressChanged(event, value); }

int host_data(int operation, int status, void* record) {
  announce_data_arrival();
  HostRecord owned(static_cast<host_fileinfo*>(record));
  if (!owned)
    return 1;
  switch (operation) {
    case data_insert_folder: post_to_sink(&ScanRecordSink::InsertFolder, status, std::move(owned)); break;
    case data_update_folder: post_to_sink(&ScanRecordSink::UpdateFolder, status, std::move(owned)); break;
    case data_insert_file: post_to_sink(&ScanRecordSink::InsertFile, status, std::move(owned)); break;
    case data_insert_found_file: post_found_file(std::move(owned)); break;
    case data_update_file: post_to_sink(&ScanRecordSink::UpdateFile, status, std::move(owned)); break;
    default: break;  // nobody takes it: freed here
  }
  return 1;
}

void host_error(int code) {
  WriteLog(kLogTrace, u"host_error", __LINE__, u"%d", code);
  t_last_host_error = code;
}

int TakeLastHostError() { return std::exchange(t_last_host_error, 0); }

int waitfor_deep_scan() { return KrLogicManager::GetInstance().WaitForDeepScan(); }

void FillHostCallbacks(HostCallbacks* callbacks) {
  callbacks->notify = host_notify;
  callbacks->data = host_data;
  callbacks->alloc = host_alloc;
  callbacks->free = host_free;
  callbacks->log = host_log;
  callbacks->host_error = host_error;
  callbacks->waitfor_deep_scan = waitfor_deep_scan;
}

void ResetDataArrivalForTesting() { g_last_data_arrival_ms.reset(); }
