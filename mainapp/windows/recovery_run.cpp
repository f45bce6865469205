#include "mainapp/windows/recovery_run.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include "common/log_writer.h"
#include "engine/kr_api.h"
#include "mainapp/foundation/path_sanitiser.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/data_thread_manager.h"
#include "mainapp/scancore/file_category_table.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/kr_logic_manager.h"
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

// The history table, from the database opened the first time (IO thread
// only); null when neither can be had.
DBTRecoveryHistory* RecoveryHistoryTable() {
  static std::unique_ptr<RecoveryDBAdpter> database;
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
  return table;
}

std::u16string TrimSlash(std::u16string path) {
  while (path.size() > 1 && path.back() == u'/')
    path.pop_back();
  return path;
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
  pipeline_ = std::make_shared<RecoveryPipeline>(window_, items_.size());
  outcome_.total = items_.size();
}

RecoveryRun::~RecoveryRun() {
  pipeline_->Finish();
  if (consumer_.joinable())
    consumer_.join();
}

void RecoveryRun::Start() {
  consumer_ = vq::platform::Thread("RecvConsumer", [this] { Consume(); });
  if (items_.empty()) {
    Finish();
    return;
  }
  // A first run opens the history database meanwhile, not at its end.
  ThreadPool::PostTask(ThreadSlot::IO, [] { (void)RecoveryHistoryTable(); });
  ShowCurrent();
  for (const RunItem& item : items_)
    WriteLog(kLogTrace, u"RecvProgressTipsWnd::producer", __LINE__, u"file with %s", item.row->Name());
  pipeline_->HandOverAll();
}

void RecoveryRun::Finish() {
  if (finishing_)
    return;
  finishing_ = true;
  WriteLog(kLogTrace, u"RecvProgressTipsWnd::producer", __LINE__, u"file with %s", std::u16string(u"empty"));
  pipeline_->Finish();
}

// Completions come in the order RECV started the files: the current file's,
// or after a stop the outcome of a file that ended before it.
void RecoveryRun::OnEvent(int event, int value) {
  if (event != kRecoveryEventComplete && event != kRecoveryEventAbort)
    return;
  ++completions_;
  // The file the stop cut short counts as not tried.
  if (!cancel_ || completions_ <= at_stop_.ended) {
    if (event == kRecoveryEventAbort)
      Abort();
    else if (value == 0)
      Success();
    else
      Error(value);
  }
  if (cancel_ && !finishing_ && completions_ >= at_stop_.started) {
    WriteLog(kLogTrace, u"RecvProgressTipsWnd::updateRecvState", __LINE__, u"last task is cancel");
    index_ = items_.size();
    Finish();
  }
}

void RecoveryRun::Stop() {
  if (cancel_ || finishing_) {
    KrLogicManager::GetInstance().CancelRecovery();
    return;
  }
  cancel_ = true;
  // Counted before the engine is told, so the file it cuts short is never
  // taken for one that ended before.
  at_stop_ = pipeline_->Stop();
  KrLogicManager::GetInstance().CancelRecovery();
  if (completions_ >= at_stop_.started) {
    WriteLog(kLogTrace, u"RecvProgressTipsWnd::updateRecvState", __LINE__, u"last task is cancel");
    index_ = items_.size();
    Finish();
  }
}

void RecoveryRun::Abort() {
  WriteLog(kLogTrace, u"RecvProgressTipsWnd::recvAbort", __LINE__, u"");
  index_ = items_.size();
  Finish();
}

// A history row of the current file; none for an item without context.
void RecoveryRun::Record(int status) {
  const RunItem& item = items_[index_];
  const uintptr_t context = item.row->key.context;
  if (context == 0)
    return;
  std::u16string name;
  uint64_t size = 0;
  KrLogicManager::GetInstance().GetItemNameAndSize(reinterpret_cast<void*>(context), name, size);
  RecoveryHistoryRecord row;
  row.full_path = pipeline_->Destination(index_);
  row.file_size = static_cast<int64_t>(size);
  row.file_ext = NameExtension(name);
  row.recovery_time = NowSeconds();
  row.status = status;
  history_.push_back(std::move(row));
}

void RecoveryRun::ShowCurrent() {
  if (progress_)
    progress_(index_, items_.size(), items_[index_].row->Name());
}

// The next file becomes the current one, or the run ends.
void RecoveryRun::Advance() {
  ++index_;
  if (index_ < items_.size())
    ShowCurrent();
  else
    Finish();
}

void RecoveryRun::Success() {
  WriteLog(kLogTrace, u"RecvProgressTipsWnd::recvSuccess", __LINE__, u"");
  if (index_ >= items_.size())
    return;
  ++outcome_.recovered;
  Record(1);
  Advance();
  if (index_ >= items_.size()) {
    const std::u16string prefix = VaultiqMainApp::GetInstance().GetUsageEventPrefix();
    TelemetryHelper::GetInstance().EvPrintSpecialLog(prefix + u"_recoveryConfirm_finish", u"");
  }
}

void RecoveryRun::Error(int code) {
  RunItem* item = index_ < items_.size() ? &items_[index_] : nullptr;
  const bool retry = item != nullptr && code == ENOENT && !item->retried && !pipeline_->Destination(index_).empty();
  if (retry)
    item->retried = true;
  WriteLog(kLogError, u"RecvProgressTipsWnd::recvError", __LINE__, u"error code is %d, error msg is %s,bretry:%d", code,
           from_utf8(std::strerror(code)), retry ? 1 : 0);
  if (item == nullptr)
    return;
  if (!retry) {
    ++outcome_.failed;
    outcome_.out_of_space = outcome_.out_of_space || code == ENOSPC;
    Record(2);
  }
  if (!DestinationExists()) {
    WriteLog(kLogError, u"RecvProgressTipsWnd::recvError", __LINE__, u"path not exist");
    index_ = items_.size();
    Finish();
    return;
  }
  // RECV holds the files after this one until now. (Only here: a success
  // seen late must not let it past a failure it has already met.)
  if (retry) {
    pipeline_->Retry(index_);
  } else {
    Advance();
    pipeline_->Resume();
  }
}

bool RecoveryRun::DestinationExists() const { return vq::platform::is_folder(to_utf8(TrimSlash(destination_))); }

std::vector<std::u16string> RecoveryRun::Destinations() const {
  std::vector<std::u16string> paths;
  for (size_t index = 0; index < items_.size(); ++index)
    paths.push_back(pipeline_->Destination(index));
  return paths;
}

RecoveryOutcome RecoveryRun::Outcome() const { return outcome_; }

void RecoveryRun::Consume() {
  while (const std::optional<RecoveryPipeline::Handed> handed = pipeline_->Next())
    pipeline_->Prepared(Prepare(*handed));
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

// The folder `relative` below the run's folder, made when missing; files
// of one folder mostly come one after another, so the last one stays open.
std::shared_ptr<const vq::platform::UniqueFd> RecoveryRun::Folder(const std::u16string& relative) {
  if (cached_folder_ && relative == cached_relative_)
    return cached_folder_;
  auto folder = std::make_shared<vq::platform::UniqueFd>(
      vq::platform::make_folders_beneath(run_folder_.get(), to_utf8(relative), kFolderMode, nullptr));
  if (!folder->valid())
    return nullptr;
  cached_relative_ = relative;
  cached_folder_ = folder;
  return folder;
}

PreparedRecovery RecoveryRun::Prepare(const RecoveryPipeline::Handed& handed) {
  PreparedRecovery file;
  file.index = handed.index;
  file.retry = handed.retry;
  const UIItemInfo& row = *items_[handed.index].row;
  file.context = row.key.context;
  file.volume = row.key.volume;
  // The run's folder is made again when it went between two files (a
  // retry goes there), and the end of the run is the UI's decision.
  if (!run_folder_.valid() || handed.retry) {
    run_folder_ = RunFolder();
    cached_folder_.reset();
  }
  if (!run_folder_.valid()) {
    file.error = ENOENT;
    return file;
  }
  std::u16string engine_name;
  uint64_t size = 0;
  KrLogicManager::GetInstance().GetItemNameAndSize(reinterpret_cast<void*>(row.key.context), engine_name, size);
  if (engine_name.empty())
    engine_name = row.Name();

  std::u16string relative;
  if (!handed.retry) {
    RecoveryItemFacts facts;
    facts.name = engine_name;
    facts.has_path = row.path_known;
    facts.group_text = items_[handed.index].group_text;
    facts.lost_drive = lost_drive_;
    facts.contexts = row.key.context != 0 && row.key.volume != 0;
    const int layout = GlobalStateManager::GetInstance().GetRecvPathType();
    if (layout == kRecvKeepStructure)
      facts.engine_path = EnginePath(row.key.volume, row.key.context);
    relative = RecoveryRelativeFolder(layout, facts);
  }
  if (!relative.empty()) {
    file.folder = Folder(relative);
    if (!file.folder) {
      WriteLog(kLogTrace, u"RecvProgressTipsWnd::consumer", __LINE__, u"[3]createdir:%s", destination_);
      relative.clear();
    }
  }
  if (relative.empty())
    file.folder = Folder(relative);
  if (!file.folder) {
    file.error = ENOENT;
    return file;
  }
  const std::u16string fixed = RecoveryFileName(engine_name);
  WriteLog(kLogTrace, u"RecvProgressTipsWnd::consumer", __LINE__, u"srcname:%s,fixname:%s", engine_name, fixed);
  file.name = to_utf8(fixed);
  file.base = destination_ + (relative.empty() ? relative : relative + u'/');
  return file;
}

void RecoveryRun::PostRecordHistory() {
  std::vector<RecoveryHistoryRecord> rows = std::move(history_);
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
  DBTRecoveryHistory* table = RecoveryHistoryTable();
  if (table == nullptr)
    return 0;
  const int64_t last_id = table->GetLastHistoryId();
  if (!rows.empty() && !table->InsertHistoryRecords(rows))
    WriteLog(kLogError, u"RecvProgressTipsWnd::RecordHistory", __LINE__, u"history rows not written");
  return last_id;
}
