#include "mainapp/windows/recovery_start.h"

#include <ctime>
#include <mutex>
#include <set>

#include "common/json_utils.h"
#include "common/log_writer.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/scancore/data_thread_manager.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/main_window_messages.h"
#include "mainapp/scancore/recovery_entry_info.h"
#include "mainapp/windows/message_tips.h"
#include "mainapp/windows/recovery_layout.h"
#include "mainapp/windows/recv_progress_tips_wnd.h"
#include "mainapp/windows/select_recv_folder_wnd.h"
#include "platform/folders/folders.h"
#include "platform/text/utf.h"
#include "platform/text/wformat.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "zuruva.h"

using namespace vq::win;

namespace {

constexpr int kEntryFromResults = 551;
constexpr int kEntryFromFileList = 552;

std::mutex& SourceLock() {
  static std::mutex lock;
  return lock;
}
CheckedItemsSource& Source() {
  static CheckedItemsSource source;
  return source;
}

void SetEntryCode(int code) {
  RecoveryEntryInfo::Values values = RecoveryEntryInfo::GetInstance().Get();
  values.code = code;
  RecoveryEntryInfo::GetInstance().Set(std::move(values));
}

// A task for the UI queue, and a wake-up for the UI thread's loop, which
// runs that queue when it goes idle.
void PostToUi(uint32_t ui_thread, std::function<void()> task) {
  ThreadPool::PostTask(ThreadSlot::UI, std::move(task));
  post_thread_message(ui_thread, WM_NULL, 0, 0);
}

bool GoneHome() {
  if (!GlobalStateManager::GetInstance().IsGoHome())
    return false;
  WriteLog(kLogTrace, u"MainWnd::StartRecovery", __LINE__, u"Give up data because of go home click");
  return true;
}

// The run, then its word when it did not go through.
void RunRecovery(Hwnd owner, const std::u16string& destination, const UIItemList& items) {
  const std::optional<RecoveryOutcome> outcome = ShowRecvProgressTips(owner, destination, items);
  if (!outcome)
    return;
  const std::u16string text = RecoveryOutcomeText(*outcome, destination);
  if (text.empty())
    return;
  WriteLog(kLogTrace, u"MainWnd::StartRecovery", __LINE__, u"%d of %d files recovered, %d failed",
           static_cast<int>(outcome->recovered), static_cast<int>(outcome->total), static_cast<int>(outcome->failed));
  MessageTipsParam param(u"", zuruva::GetLangText(u"STRID_OK"), text);
  param.icon = outcome->recovered == 0 ? kTipsIconRedError : kTipsIconYellowWarning;
  ShowMessageTips(owner, param);
}

// UI thread, after the picker: the names refreshed where the model lives,
// then the run (unless the user went home meanwhile).
void RefreshAndRun(Hwnd owner, UIItemList items, std::u16string chosen) {
  const uint32_t ui = get_current_thread_id();
  ThreadPool::PostTask(ThreadSlot::Data, [ui, owner, items = std::move(items), chosen = std::move(chosen)]() mutable {
    DataThreadManager::GetInstance().RefreshItemInfos(items);
    PostToUi(ui, [owner, items = std::move(items), chosen = std::move(chosen)] {
      if (GoneHome())
        return;
      RunRecovery(owner, BuildRecoveryDestination(chosen), items);
    });
  });
}

// A file list's folder: an existing absolute folder, with its '/'.
std::u16string ListFolder(const std::u16string& path) {
  if (path.empty() || path.front() != u'/')
    return {};
  if (!vq::platform::is_folder(vq::text::to_utf8(path)))
    return {};
  return path.back() == u'/' ? path : path + u'/';
}

}  // namespace

void SetCheckedItemsSource(CheckedItemsSource source) {
  std::lock_guard lock(SourceLock());
  Source() = std::move(source);
}

std::u16string BuildRecoveryDestination(const std::u16string& chosen) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return RecoveryDestination(chosen, zuruva::GetLangText(u"STRID_RECV_FOLDER_NAME"), local);
}

std::u16string RecoveryOutcomeText(const RecoveryOutcome& outcome, const std::u16string& destination) {
  if (outcome.failed == 0 && outcome.recovered > 0)
    return {};
  const auto count = [](size_t n) { return static_cast<int>(n); };
  std::u16string text = outcome.failed > 0 ? vq::text::wformat(zuruva::GetLangText(u"STRID_RECV_FAILED_COUNT"),
                                                               count(outcome.failed), count(outcome.total))
                                           : zuruva::GetLangText(u"STRID_RECV_NONE_RECOVERED");
  // Appended in place: at -O3 GCC 12 takes "literal + temporary" for an
  // overlapping copy.
  const auto add_line = [&text](const std::u16string& line) {
    text += u'\n';
    text += line;
  };
  if (outcome.out_of_space)
    add_line(zuruva::GetLangText(u"STRID_RECV_DESTINATION_FULL"));
  add_line(vq::text::wformat(zuruva::GetLangText(u"STRID_RECV_RESULT_COUNTS"), count(outcome.recovered),
                             count(outcome.NotTried())));
  add_line(vq::text::wformat(zuruva::GetLangText(u"STRID_RECV_RESULT_PLACE"), destination));
  return text;
}

void StartRecovery(Hwnd owner) {
  CheckedItemsSource source;
  {
    std::lock_guard lock(SourceLock());
    source = Source();
  }
  const int show_type = GlobalStateManager::GetInstance().GetScanResultShowType();
  std::optional<CheckedSelection> selection;
  if (source && show_type >= 0 && show_type <= 2)
    selection = source(show_type);
  if (!selection || selection->items.empty()) {
    MessageTipsParam param(u"", zuruva::GetLangText(u"STRID_OK"), zuruva::GetLangText(u"STRID_RECV_CHECK_SELECTED"));
    param.icon = kTipsIconBlueInfo;
    ShowMessageTips(owner, param);
    return;
  }
  RecvFolderRequest request;
  std::set<uintptr_t> volumes;
  for (const auto& item : selection->items)
    volumes.insert(item->key.volume);
  for (uintptr_t volume : volumes)
    request.letters.push_back(GlobalStateManager::GetInstance().GetOpenCtxVolume(volume));
  request.file_count = static_cast<int>(selection->items.size());
  request.required = selection->size;
  SetEntryCode(kEntryFromResults);
  if (const Hwnd picker = find_window(kSelectRecoveryFolderWindowClass, nullptr))
    post_message(picker, WM_CANCEL_RECV_FOLDER, 0, 0);
  // Where the files lie is known where the model lives; the picker opens
  // once it is.
  const uint32_t ui = get_current_thread_id();
  ThreadPool::PostTask(ThreadSlot::Data, [ui, owner, items = selection->items, request, volumes]() mutable {
    for (uintptr_t volume : volumes) {
      if (const TreeSource* where = DataThreadManager::GetInstance().GetTreeSource(volume))
        request.scanned.push_back(*where);
    }
    PostToUi(ui, [owner, items = std::move(items), request = std::move(request)]() mutable {
      if (GoneHome())
        return;
      std::u16string chosen = ShowSelectRecvFolder(owner, request);
      if (!chosen.empty())
        RefreshAndRun(owner, std::move(items), std::move(chosen));
    });
  });
}

int RecoverFileList(Hwnd owner, const Json::Value& list) {
  if (list.isNull() || !list.isObject())
    return 1;
  if (GlobalStateManager::GetInstance().IsGoHome()) {
    WriteLog(kLogTrace, u"MainWnd::RecoverFileList", __LINE__, u"file list refused: no scan results");
    return 0;
  }
  UIItemList items;
  const Json::Value& files = list["fileList"];
  for (Json::ArrayIndex i = 0; files.isArray() && i < files.size(); ++i) {
    const Json::Value& entry = files[i];
    auto item = std::make_shared<UIItemInfo>();
    uint64_t file_id = 0;
    uint64_t open_ctx = 0;
    if (!entry.isObject() || !JsonGetUInt64(entry["file_id"], file_id) || !JsonGetUInt64(entry["open_ctx"], open_ctx))
      continue;
    std::u16string name;
    JsonGetString(entry["file_name"], name);
    item->SetName(std::move(name));
    JsonGetUInt64(entry["file_size"], item->size);
    JsonGetBool(entry["defaultShowPath"], item->path_known);
    item->key.context = static_cast<uintptr_t>(file_id);
    item->key.volume = static_cast<uintptr_t>(open_ctx);
    items.push_back(std::move(item));
  }
  if (items.empty())
    return 0;
  int type = 0;
  if (JsonGetInt(list["recvType"], type))
    GlobalStateManager::GetInstance().SetRecvPathType(type);
  std::u16string path;
  JsonGetString(list["recvPath"], path);
  const std::u16string folder = ListFolder(path);
  if (folder.empty()) {
    if (!path.empty())
      WriteLog(kLogTrace, u"MainWnd::RecoverFileList", __LINE__, u"file list refused: no folder %s", path);
    return 0;
  }
  SetEntryCode(kEntryFromFileList);
  const uint32_t ui = get_current_thread_id();
  ThreadPool::PostTask(ThreadSlot::Data, [ui, owner, items = std::move(items), folder] {
    UIItemList known;
    const DataThreadManager& model = DataThreadManager::GetInstance();
    for (const auto& item : items) {
      const FilesInfo* file = model.GetFile(item->key.context);
      if (file != nullptr && file->volume == item->key.volume && model.GetTree(item->key.volume) != nullptr)
        known.push_back(item);
    }
    PostToUi(ui, [owner, known = std::move(known), folder] {
      if (known.empty() || GoneHome())
        return;
      RunRecovery(owner, BuildRecoveryDestination(folder), known);
    });
  });
  return 0;
}
