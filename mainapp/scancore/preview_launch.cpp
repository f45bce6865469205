// DataThreadManager's side of the previewer: the file items of a request,
// the preview, thumbnail, history and result starts. See previewer.h for the
// program, the request files and the thumbnail channel.
#include <cstring>
#include <string>

#include "common/json_utils.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/data_thread_manager.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/kr_logic_manager.h"
#include "mainapp/scancore/previewer.h"
#include "mainapp/scancore/recovery_entry_info.h"
#include "mainapp/scancore/telemetry_helper.h"
#include "platform/text/wformat.h"

namespace {

constexpr uint32_t kExtentsBufferBytes = 1024;
constexpr uint32_t kPathBufferUnits = 260;
constexpr int kThumbSize = 162;

// One line and its line end, as request files hold it.
std::string OneLine(const Json::Value& value) {
  std::string text;
  JsonWriteText(value, text);
  return text;
}

// The same without the line end, as the location text inside an item.
std::string CompactText(const Json::Value& value) {
  std::string text = OneLine(value);
  if (!text.empty() && text.back() == '\n')
    text.pop_back();
  return text;
}

bool PreviewerAvailable() { return g_EngineApi.item_extents_json != nullptr; }

// The request file's path as the previewer's "--params=" argument.
std::u16string ParamsArgument(const std::string& request) {
  return u"--params=" + Previewer::GetInstance().WriteRequestFile(request);
}

}  // namespace

Json::Value DataThreadManager::BuildPreviewFileItems(const std::vector<PreviewPair>& pairs) const {
  Json::Value items(Json::arrayValue);
  if (!PreviewerAvailable())
    return items;
  for (const auto& [letter, context] : pairs) {
    const FilesInfo* file = GetFile(context);
    if (!file || file->volume == 0)
      continue;
    auto* volume = reinterpret_cast<volume_handle*>(file->volume);
    void* item = reinterpret_cast<void*>(context);
    Json::Value object(Json::objectValue);
    JsonSetWString(object["file_name"], file->record->name);
    JsonSetUInt64(object["file_size"], ItemSize(context));
    if (file->status != directory_status_path_lost && file->status != directory_status_name_lost &&
        g_EngineApi.item_path) {
      char16_t path[kPathBufferUnits] = {};
      g_EngineApi.item_path(volume, item, path, static_cast<int>(kPathBufferUnits));
      path[kPathBufferUnits - 1] = 0;
      JsonSetWString(object["file_path"], path);
    }
    const TreeSource* source = GetTreeSource(file->volume);
    Json::Value location = TreeLocation(source ? *source : TreeSource::Volume(letter));
    char extents[kExtentsBufferBytes] = {};
    if (g_EngineApi.item_extents_json(volume, item, extents, kExtentsBufferBytes) == 0) {
      Json::Value runs;
      // Only whole runs are passed on: a text the buffer cut short is left out.
      if (JsonParseBuffer(extents, strnlen(extents, sizeof extents), runs))
        location["data"] = runs;
    }
    object["file_data"] = CompactText(location);
    JsonSetUInt64(object["file_id"], static_cast<uint64_t>(context));
    JsonSetUInt64(object["open_ctx"], static_cast<uint64_t>(file->volume));
    items.append(object);
  }
  return items;
}

void DataThreadManager::PreviewFiles(const std::vector<PreviewPair>& pairs, int active) {
  const std::u16string prefix = VaultiqMainApp::GetInstance().GetUsageEventPrefix();
  TelemetryHelper::GetInstance().EvPrintSpecialLog(vq::text::wformat(u"%s_%s_%s", prefix, u"filePreview", u"click"),
                                                   u"");
  if (!PreviewerAvailable())
    return;
  Json::Value request(Json::objectValue);
  request["fileList"] = BuildPreviewFileItems(pairs);
  request["activeIndex"] = active;
  request["recv_type"] = GlobalStateManager::GetInstance().GetRecvPathType();
  Previewer& previewer = Previewer::GetInstance();
  if (!previewer.ProgramExists())
    return;
  const RecoveryEntryInfo::Values entry = RecoveryEntryInfo::GetInstance().Get();
  previewer.Start(
      {u"--act=" + entry.act, u"--clkitem=" + entry.clkitem, u"--behavior=preview", ParamsArgument(OneLine(request))});
}

void DataThreadManager::RequestThumbnails(const std::vector<PreviewPair>& pairs) {
  Json::Value items = BuildPreviewFileItems(pairs);
  if (items.empty())
    return;
  Json::Value request(Json::objectValue);
  request["fileList"] = std::move(items);
  request["thumbSize"]["width"] = kThumbSize;
  request["thumbSize"]["height"] = kThumbSize;
  ThreadPool::PostTask(ThreadSlot::IO, [text = OneLine(request)] { SendThumbnailRequest(text); });
}

void SendThumbnailRequest(const std::string& text) {
  Previewer& previewer = Previewer::GetInstance();
  if (previewer.SendToThumbnailWindow(text) || !previewer.ProgramExists())
    return;
  previewer.Start({u"--behavior=thumb", ParamsArgument(text)});
}

void DataThreadManager::OpenHistoryPreview() {
  if (PreviewerAvailable() && Previewer::GetInstance().ProgramExists())
    Previewer::GetInstance().Start({u"--behavior=history"});
}

void DataThreadManager::OpenResultPreview(int64_t item_id, const std::u16string& path, int64_t all, int64_t cancel) {
  if (!PreviewerAvailable() || !Previewer::GetInstance().ProgramExists())
    return;
  Previewer::GetInstance().Start({u"--behavior=result", vq::text::wformat(u"--%s=%I64d", u"itemid", item_id),
                                  vq::text::wformat(u"--%s=%s", u"path", path),
                                  vq::text::wformat(u"--%s=%I64d", u"all", all),
                                  vq::text::wformat(u"--%s=%I64d", u"cancel", cancel)});
}
