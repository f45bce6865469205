#include "mainapp/windows/recovery_run.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include "common/log_writer.h"
#include "engine/kr_api.h"
#include "mainapp/foundation/path_sanitiser.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/data_thread_manager.h"
#include "mainapp/scancore/file_category_table.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/kr_logic_manager.h"
#include "mainapp/scancore/main_window_messages.h"
#include "mainapp/scancore/telemetry_helper.h"
#include "mainapp/windows/recovery_layout.h"
#include "platform/folders/beneath.h"
#include "platform/folders/folders.h"
#include "platform/text/utf.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "zuruva.h"

using vq::text::from_utf8;
using vq::text::to_utf8;

namespace {

constexpr unsigned kFolderMode = 0755;

std::tm LocalNow(int* milliseconds) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  if (milliseconds != nullptr)
    *milliseconds =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  return local;
}

int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The engine's full path of an item, as long as the engine says it is (the
// count it answers holds the terminator; it writes only what fits).
std::u16string EnginePath(uintptr_t volume, uintptr_t context) {
  if (g_EngineApi.item_path == nullptr || volume == 0 || context == 0)
    return {};
  auto* handle = reinterpret_cast<volume_handle*>(volume);
  void* item = reinterpret_cast<void*>(context);
  std::u16string buffer(1024, u'\0');
  int need = g_EngineApi.item_path(handle, item, buffer.data(), static_cast<int>(buffer.size()));
  if (need > static_cast<int>(buffer.size())) {
    buffer.assign(static_cast<size_t>(need), u'\0');
    need = g_EngineApi.item_path(handle, item, buffer.data(), static_cast<int>(buffer.size()));
  }
  if (need <= 0 || need > static_cast<int>(buffer.size()))
    return {};
  return std::u16string(buffer.c_str());
}

std::u16string TrimSlash(std::u16string path) {
  while (path.size() > 1 && path.back() == u'/')
    path.pop_back();
  return path;
}

// A history row of a finished file; none for an item without context.
bool MakeHistoryInfo(uintptr_t context, const std::u16string& path, int status, RecoveryHistoryRecord* row) {
  if (context == 0)
    return false;
  std::u16string name;
  uint64_t size = 0;
  KrLogicManager::GetInstance().GetItemNameAndSize(reinterpret_cast<void*>(context), name, size);
  row->full_path = path;
  row->file_size = static_cast<int64_t>(size);
  row->file_ext = NameExtension(name);
  row->recovery_time = NowSeconds();
  row->status = status;
  return true;
}

}  // namespace

RecoveryRun::RecoveryRun(vq::win::Hwnd window, std::u16string destination, const UIItemList& items,
                         ProgressHook progress)
    : window_(window),
      destination_(std::move(destination)),
      lost_drive_(zuruva::GetLangText(u"STRID_LOST_DRIVE")),
      progress_(std::move(progress)) {
  for (const auto& row : items) {
    if (!row)
      continue;
    RunItem item;
    item.row = std::make_shared<UIItemInfo>(*row);
    item.group_text = FileCategoryTable::GetInstance().GetStatusDisplayText(row->key.group);
    items_.push_back(std::move(item));
  }
}

RecoveryRun::~RecoveryRun() {
  {
    std::lock_guard lock(lock_);
    stop_ = true;
  }
  wake_.notify_one();
  if (consumer_.joinable())
    consumer_.join();
}

void RecoveryRun::Start() {
  consumer_ = vq::platform::Thread("RecvConsumer", [this] { Consume(); });
  if (items_.empty()) {
    Handover(true);
    return;
  }
  Next();
}

// The texts of the file at the index, then the file itself.
void RecoveryRun::Next() {
  if (progress_)
    progress_(index_, items_.size(), items_[index_].row->Name());
  Handover(false);
}

void RecoveryRun::Finish() { Handover(true); }

void RecoveryRun::Handover(bool finish) {
  WriteLog(kLogTrace, u"RecvProgressTipsWnd::producer", __LINE__, u"file with %s",
           finish ? std::u16string(u"empty") : items_[index_].row->Name());
  {
    std::lock_guard lock(lock_);
    if (finish)
      stop_ = true;
    else
      queue_.push_back(index_);
  }
  wake_.notify_one();
}

void RecoveryRun::OnEvent(int event, int value) {
  if (cancel_) {
    WriteLog(kLogTrace, u"RecvProgressTipsWnd::updateRecvState", __LINE__, u"last task is cancel");
    index_ = items_.size();
    Finish();
  }
  if (event == kRecoveryEventComplete && value == 0) {
    Success();
  } else if (event == kRecoveryEventComplete) {
    Error(value);
  } else if (event == kRecoveryEventAbort) {
    WriteLog(kLogTrace, u"RecvProgressTipsWnd::recvAbort", __LINE__, u"");
    index_ = items_.size();
    Finish();
  }
}

void RecoveryRun::Stop() {
  KrLogicManager::GetInstance().CancelRecovery();
  cancel_ = true;
}

void RecoveryRun::Success() {
  WriteLog(kLogTrace, u"RecvProgressTipsWnd::recvSuccess", __LINE__, u"");
  if (index_ < items_.size()) {
    RecoveryHistoryRecord row;
    const RunItem& item = items_[index_];
    if (MakeHistoryInfo(item.row->key.context, item.destination, 1, &row)) {
      std::lock_guard lock(lock_);
      history_.push_back(std::move(row));
    }
    ++index_;
  }
  if (index_ < items_.size()) {
    Next();
    return;
  }
  Finish();
  const std::u16string prefix = VaultiqMainApp::GetInstance().GetUsageEventPrefix();
  TelemetryHelper::GetInstance().EvPrintSpecialLog(prefix + u"_recoveryConfirm_finish", u"");
}

void RecoveryRun::Error(int code) {
  RunItem* item = index_ < items_.size() ? &items_[index_] : nullptr;
  const bool retry = item != nullptr && code == ENOENT && !item->retry && !item->destination.empty();
  if (retry)
    item->retry = true;
  WriteLog(kLogError, u"RecvProgressTipsWnd::recvError", __LINE__, u"error code is %d, error msg is %s,bretry:%d", code,
           from_utf8(std::strerror(code)), retry ? 1 : 0);
  if (!retry && item != nullptr) {
    RecoveryHistoryRecord row;
    if (MakeHistoryInfo(item->row->key.context, item->destination, 2, &row)) {
      std::lock_guard lock(lock_);
      history_.push_back(std::move(row));
    }
  }
  if (!DestinationExists()) {
    WriteLog(kLogError, u"RecvProgressTipsWnd::recvError", __LINE__, u"path not exist");
    index_ = items_.size();
    Finish();
    return;
  }
  if (retry) {
    Handover(false);
    return;
  }
  if (index_ < items_.size())
    ++index_;
  if (index_ < items_.size())
    Next();
  else
    Finish();
}

bool RecoveryRun::DestinationExists() const { return vq::platform::is_folder(to_utf8(TrimSlash(destination_))); }

std::vector<std::u16string> RecoveryRun::Destinations() const {
  std::vector<std::u16string> paths;
  for (const RunItem& item : items_)
    paths.push_back(item.destination);
  return paths;
}

void RecoveryRun::Consume() {
  for (;;) {
    size_t index = 0;
    {
      std::unique_lock lock(lock_);
      wake_.wait(lock, [this] { return !queue_.empty() || stop_; });
      if (queue_.empty())
        break;
      index = queue_.front();
      queue_.pop_front();
    }
    if (index >= items_.size())
      break;
    Place(items_[index]);
  }
  PostRecordHistory();
}

// The run's folder, made inside the chosen one when missing (the chosen
// folder is the user's own and may be reached through a link; nothing
// below it is).
vq::platform::UniqueFd RecoveryRun::RunFolder() {
  const std::u16string trimmed = TrimSlash(destination_);
  const size_t slash = trimmed.rfind(u'/');
  if (slash == std::u16string::npos)
    return {};
  const std::string parent = to_utf8(trimmed.substr(0, slash == 0 ? 1 : slash));
  const std::string name = to_utf8(trimmed.substr(slash + 1));
  auto chosen = vq::platform::open_folder_to_resolve(parent);
  if (!chosen)
    return {};
  if (!vq::platform::exists_beneath(chosen->get(), name))
    WriteLog(kLogTrace, u"RecvProgressTipsWnd::consumer", __LINE__, u"[1]createdir:%s", destination_);
  return vq::platform::make_folders_beneath(chosen->get(), name, kFolderMode, nullptr);
}

void RecoveryRun::FailFile(int error) {
  vq::win::post_message(window_, WM_RECOVERY_PROGRESS, kRecoveryEventComplete, error != 0 ? error : EIO);
}

void RecoveryRun::Place(RunItem& item) {
  // The run's folder is made again when it went between two files (a
  // retry goes there), and the end of the run is the UI's decision.
  if (!run_folder_.valid() || item.retry)
    run_folder_ = RunFolder();
  if (!run_folder_.valid())
    return FailFile(ENOENT);
  const UIItemInfo& row = *item.row;
  std::u16string engine_name;
  uint64_t size = 0;
  KrLogicManager::GetInstance().GetItemNameAndSize(reinterpret_cast<void*>(row.key.context), engine_name, size);
  if (engine_name.empty())
    engine_name = row.Name();

  std::u16string relative;
  if (!item.retry) {
    RecoveryItemFacts facts;
    facts.name = engine_name;
    facts.has_path = row.path_known;
    facts.group_text = item.group_text;
    facts.lost_drive = lost_drive_;
    facts.contexts = row.key.context != 0 && row.key.volume != 0;
    const int layout = GlobalStateManager::GetInstance().GetRecvPathType();
    if (layout == kRecvKeepStructure)
      facts.engine_path = EnginePath(row.key.volume, row.key.context);
    relative = RecoveryRelativeFolder(layout, facts);
  }
  auto folder = std::make_shared<vq::platform::UniqueFd>();
  if (!relative.empty()) {
    int error = 0;
    *folder = vq::platform::make_folders_beneath(run_folder_.get(), to_utf8(relative), kFolderMode, &error);
    if (!folder->valid()) {
      WriteLog(kLogTrace, u"RecvProgressTipsWnd::consumer", __LINE__, u"[3]createdir:%s", destination_);
      relative.clear();
    }
  }
  if (relative.empty())
    *folder = vq::platform::make_folders_beneath(run_folder_.get(), "", kFolderMode, nullptr);
  if (!folder->valid())
    return FailFile(ENOENT);

  const std::u16string fixed = RecoveryFileName(engine_name);
  WriteLog(kLogTrace, u"RecvProgressTipsWnd::consumer", __LINE__, u"srcname:%s,fixname:%s", engine_name, fixed);
  std::string name = UniqueNameBeneath(folder->get(), to_utf8(fixed));
  const std::u16string base = destination_ + (relative.empty() ? relative : relative + u'/');
  if (item.retry && !name.empty() &&
      !CanCreateFile(from_utf8(vq::platform::path_through_descriptor(folder->get(), name)))) {
    int milliseconds = 0;
    const std::tm local = LocalNow(&milliseconds);
    const std::string timed = UniqueNameBeneath(folder->get(), to_utf8(TimeBasedName(fixed, local, milliseconds)));
    WriteLog(kLogTrace, u"RecvProgressTipsWnd::consumer", __LINE__, u"failRetry, old path:%s,newPath:%s",
             base + from_utf8(name), base + from_utf8(timed));
    name = timed;
  }
  if (name.empty())
    return FailFile(EEXIST);
  item.destination = base + from_utf8(name);

  const uintptr_t context = row.key.context;
  const uintptr_t volume = row.key.volume;
  const vq::win::Hwnd window = window_;
  ThreadPool::PostTaskFront(ThreadSlot::Recv, [folder, name, context, volume, window] {
    if (g_EngineApi.recover_item == nullptr) {
      vq::win::post_message(window, WM_RECOVERY_PROGRESS, kRecoveryEventComplete, ENOSYS);
      return;
    }
    KrLogicManager::GetInstance().RecoverItem(reinterpret_cast<void*>(context),
                                              reinterpret_cast<volume_handle*>(volume),
                                              from_utf8(vq::platform::path_through_descriptor(folder->get(), name)));
  });
}

void RecoveryRun::PostRecordHistory() {
  std::vector<RecoveryHistoryRecord> rows;
  {
    std::lock_guard lock(lock_);
    rows = history_;
  }
  const int64_t total = static_cast<int64_t>(items_.size());
  ThreadPool::PostTaskFront(
      ThreadSlot::IO, [rows = std::move(rows), total, destination = destination_, window = window_, ended = ended_] {
        const int64_t last_id = RecordRecoveryHistory(rows);
        DataThreadManager::OpenResultPreview(last_id, destination, total, total - static_cast<int64_t>(rows.size()));
        ended->store(true);
        vq::win::post_message(window, vq::win::WM_CLOSE, 0, 0);
      });
}

int64_t RecordRecoveryHistory(const std::vector<RecoveryHistoryRecord>& rows) {
  static std::unique_ptr<RecoveryDBAdpter> database;  // IO thread only
  if (!database)
    database = std::make_unique<RecoveryDBAdpter>();
  DBTRecoveryHistory* table = nullptr;
  const auto find = [&table] {
    database->ForEachTable([&table](DBTableBase* candidate) {
      table = dynamic_cast<DBTRecoveryHistory*>(candidate);
      return table == nullptr;
    });
  };
  find();
  if (table == nullptr && database->RegisterTable(std::make_shared<DBTRecoveryHistory>()))
    find();
  if (table == nullptr)
    return 0;
  const int64_t last_id = table->GetLastHistoryId();
  if (!rows.empty() && !table->InsertHistoryRecords(rows))
    WriteLog(kLogError, u"RecvProgressTipsWnd::RecordHistory", __LINE__, u"history rows not written");
  return last_id;
}
