#include "updateagent/network_module.h"

#include <ctime>
#include <filesystem>
#include <random>
#include <string_view>
#include <system_error>

#include "common/json_utils.h"
#include "common/log_writer.h"
#include "common/maker_libs.h"
#include "common/text_utils.h"
#include "makerbase/os_info.h"
#include "platform/folders/folders.h"
#include "platform/text/utf.h"
#include "platform/text/wformat.h"
#include "platform/version/os_version.h"
#include "updateagent/sealed_request.h"
#include "updateagent/update_helpers.h"
#include "updateagent/update_service_settings.h"

using update_interface_helper::UpdateTaskInfo;

namespace {

constexpr long kRequestTimeoutMs = 3000;
constexpr long kDownloadTimeoutMs = 300000;
constexpr char kFormContentType[] = "Content-Type: application/x-www-form-urlencoded";

std::u16string Arch() {
  static const std::u16string arch = [] {
    vq::platform::OsVersion version;
    return vq::platform::read_os_version(&version) && version.machine == "x86_64" ? std::u16string(u"x64")
                                                                                  : std::u16string(u"x86");
  }();
  return arch;
}

int RandomNonce() {
  thread_local std::mt19937 engine{std::random_device{}()};
  return std::uniform_int_distribution<int>(0, 32767)(engine) % 899999 + 100000;
}

void PutText(Json::Value& data, const char* name, const std::u16string& text, bool always) {
  if (always || !text.empty())
    data[name] = WideToUtf8String(text);
}

}  // namespace

std::u16string SystemVersionText() {
  static const std::u16string text = [] {
    OsVersionInfo info;
    GetOsVersionInfo(&info);
    return vq::text::wformat(u"%d.%d.%d", info.major, info.minor, info.build);
  }();
  return text;
}

bool IsVersionText(std::u16string_view version) {
  bool digit_before = false;
  for (char16_t c : version) {
    if (c >= u'0' && c <= u'9') {
      digit_before = true;
    } else if (c == u'.' && digit_before) {
      digit_before = false;
    } else {
      return false;
    }
  }
  return digit_before;
}

namespace {

// "Up-<task name>-", how the names of the task's packages begin.
std::u16string PackageNamePrefix(const UpdateTaskInfo& task) {
  std::u16string name = update_interface_helper::GetTaskName(task);
  for (char16_t& c : name) {
    if (c == u'/')
      c = u'_';
  }
  return u"Up-" + name + u"-";
}

// Whether `name` is a partial file or an untaken download of a package
// whose name begins with `prefix`. Versions are dotted numbers, so the
// prefix of one task name never reads into another's.
bool IsLeftoverDownload(std::string_view name, std::string_view prefix) {
  if (name.substr(0, prefix.size()) != prefix)
    return false;
  name.remove_prefix(prefix.size());
  // The version's digits and dots run on into the dot before the kind.
  const size_t run = name.find_first_not_of("0123456789.");
  if (run == std::string_view::npos || run < 2 || name[run - 1] != '.')
    return false;
  name.remove_prefix(run - 1);
  if (name.substr(0, 5) != ".exe." && name.substr(0, 5) != ".cab.")
    return false;
  name.remove_prefix(4);  // ".<task id>.download" or ".XXXXXX.part" and the like remain
  constexpr std::string_view kPart = ".part";
  constexpr std::string_view kDownload = ".download";
  if (name.size() > kPart.size() && name.substr(name.size() - kPart.size()) == kPart)
    return true;
  if (name.size() <= kDownload.size() + 1 || name.substr(name.size() - kDownload.size()) != kDownload)
    return false;
  const std::string_view id = name.substr(1, name.size() - 1 - kDownload.size());
  return id.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

void RemoveLeftoverDownloads(const UpdateTaskInfo& task) {
  const std::string folder = vq::platform::private_temp_folder();
  if (folder.empty())
    return;
  const std::string prefix = vq::text::to_utf8(PackageNamePrefix(task));
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (!IsLeftoverDownload(it->path().filename().native(), prefix))
      continue;
    std::error_code ignored;
    if (std::filesystem::remove(it->path(), ignored))
      VQ_LOG(kLogTrace, u"[检查更新服务]删除上次未完成的下载 %hs", it->path().c_str());
  }
}

std::u16string MakeDownloadTargetPath(const UpdateTaskInfo& task) {
  const std::string folder = vq::platform::private_temp_folder();
  if (folder.empty())
    return {};
  std::u16string path = vq::text::from_utf8(folder) + u"/" + PackageNamePrefix(task) + task.answer_version;
  if (task.package_kind == update_interface_helper::kPackageExe)
    path += u".exe";
  else if (task.package_kind == update_interface_helper::kPackageCab)
    path += u".cab";
  return path;
}

NetworkModule::NetworkModule()
    : downloader_(std::make_unique<HttpMsgCallbackSink<CECHttpDownloader>>()),
      sink_(this, &NetworkModule::OnDownloadProgress, &NetworkModule::OnDownloadFileComplete,
            &NetworkModule::onDownloadBufferComplete) {
  if (ProcessZelNetTable().empty())
    LoadZelNetBaseFile(update_helpers::LocateMakerDll(u"libZelNetBase.so"));
}

NetworkModule::~NetworkModule() = default;

ApiParams NetworkModule::AddCommonParams() {
  ApiParams params;
  params[u"rand"] = vq::text::wformat(u"%d", RandomNonce());
  params[u"timestamp"] = vq::text::wformat(u"%I64d", static_cast<int64_t>(std::time(nullptr)));
  params[u"m2"] = GetMachineId();
  params[u"mid"] = GetMachineId2();
  params[u"arch"] = Arch();
  params[u"system_version"] = SystemVersionText();
  return params;
}

Json::Value NetworkModule::UpdateRequestData(const UpdateTaskInfo& task) {
  Json::Value data(Json::objectValue);
  data["silent"] = task.silent;
  PutText(data, "app_name", task.app_name, true);
  PutText(data, "app_version", task.app_version, true);
  if (task.is_force >= 0)
    data["is_force"] = task.is_force;
  if (task.silent_type >= 0)
    data["silent_type"] = task.silent_type;
  if (task.last_active >= 0)
    data["last_active"] = task.last_active;
  PutText(data, "channel", task.channel, false);
  PutText(data, "plug_id", task.plug_id, false);
  PutText(data, "client_arch", task.client_arch, false);
  PutText(data, "new_channel", task.new_channel, false);
  PutText(data, "plug_app_name", task.plug_app_name, false);
  PutText(data, "plug_version", task.plug_version, false);
  return data;
}

bool NetworkModule::RequestUpdateInfo(UpdateTaskInfo task) {
  auto request = std::make_shared<CHttpRequest>();
  if (!request->IsValid())
    return false;
  CEasyCurl& curl = request->Curl();
  curl.AddHeaderLine(kFormContentType);
  const UpdateServiceSettings settings = LoadUpdateServiceSettings();
  if (task.international) {
    const std::string pin = PinnedResolveEntry(settings, task.environment, task.ip_index);
    if (!pin.empty())
      curl.AddResolve(pin);
  }
  const std::string url = UpdateInfoUrl(settings, task.international, task.environment);
  Json::Value description(Json::objectValue);
  description["url"] = url;
  description["method"] = "POST";
  description["hash"] = task.task_id;
  description["data"] = UpdateRequestData(task);
  ApiParams params = AddCommonParams();
  SealedRequest sealed;
  if (!BuildSealedRequest(description, &params, settings.public_key, settings.signing_constant, &sealed))
    return false;
  curl.SetUrl(vq::text::from_utf8(url + sealed.query));
  curl.SetTimeoutMs(kRequestTimeoutMs);
  if (!sealed.cookie.empty())
    curl.SetOption(CURLOPT_COOKIE, sealed.cookie);
  if (!sealed.post_body.empty())
    curl.SetPostData(sealed.post_body);
  return downloader_->AddTask(request, u"", sink_.get(), static_cast<int>(task.task_id)) != 0;
}

bool NetworkModule::Download(UpdateTaskInfo task) {
  if (task.package_path.empty() || task.download_url.empty())
    return false;
  auto request = std::make_shared<CHttpRequest>();
  if (!request->IsValid())
    return false;
  CEasyCurl& curl = request->Curl();
  curl.AddHeaderLine(kFormContentType);
  curl.SetUrl(task.download_url);
  curl.SetTimeoutMs(kDownloadTimeoutMs);
  if (downloader_->AddTask(request, task.package_path, sink_.get(), static_cast<int>(task.task_id)) == 0)
    return false;
  downloads_[task.task_id] = request;
  return true;
}

void NetworkModule::CancelDownload(unsigned int task_id) {
  if (auto it = downloads_.find(task_id); it != downloads_.end())
    it->second->Curl().Abort();
}

int NetworkModule::ReadAnswer(std::string_view body, unsigned int task_id, const RsaPublicKey& key,
                              Json::Value* answer) {
  Json::Value root;
  if (!JsonParseBuffer(body.data(), body.size(), root) || !root.isObject()) {
    VQ_LOG(kLogError, u"[检查更新服务]字符串转换不是一个有效的json对象");
    return kAnswerUnreadable;
  }
  bool is_signed = false;
  if (!UnsealUpdateReply(&root, key, &is_signed)) {
    VQ_LOG(kLogError, u"[检查更新服务]json数据解密失败");
    return kAnswerUnreadable;
  }
  const Json::Value& reply = root;  // reads that insert no members
  if (!reply["data"].isObject()) {
    VQ_LOG(kLogError, u"[检查更新服务]缺少有效的data字段");
    return kAnswerUnreadable;
  }
  const Json::Value& info = reply["data"]["ugradeInfo"];
  if (!info.isObject()) {
    VQ_LOG(kLogError, u"[检查更新服务]缺少有效的ugradeInfo字段");
    return kAnswerUnreadable;
  }
  const Json::Value& url = info["downloadUrl"];
  if (url.isString() && !url.asString().empty()) {
    if (!is_signed) {
      VQ_LOG(kLogError, u"[检查更新服务]未签名的应答不能提供下载，任务ID为[%d]", task_id);
      return kAnswerUnreadable;
    }
    std::u16string version;
    if (!JsonGetString(info["version"], version) || !IsVersionText(version)) {
      VQ_LOG(kLogError, u"[检查更新服务]应答的版本号无效，任务ID为[%d]", task_id);
      return kAnswerUnreadable;
    }
  }
  *answer = info;
  return kAnswerOk;
}

int NetworkModule::onDownloadBufferComplete(int, int success, CHttpRequest*, CHttpResponse* response, const char* data,
                                            uint32_t size, int task_id) {
  const auto id = static_cast<unsigned int>(task_id);
  Json::Value answer(Json::objectValue);
  int kind = kAnswerNoResponse;
  if (success && response && data && size != 0 && response->GetResponseCode() == 200) {
    Json::Value opened;
    kind = ReadAnswer(std::string_view(data, size), id, LoadUpdateServiceSettings().public_key, &opened);
    if (kind == kAnswerOk)
      answer = opened;
  } else {
    VQ_LOG(kLogError, u"[检查更新服务]检查更新请求失败，任务ID为[%d]", id);
  }
  // Every failure ends with the task's line, so a missing answer logs it twice.
  if (kind != kAnswerOk)
    VQ_LOG(kLogError, u"[检查更新服务]检查更新请求失败，任务ID为[%d]", id);
  for (UpdateTaskReceiver* receiver : receivers_)
    receiver->OnUpdateInfo(id, kind == kAnswerOk, kind, answer);
  return 0;
}

int NetworkModule::OnDownloadFileComplete(int, int success, CHttpRequest*, CHttpResponse* response,
                                          const char16_t* path, int task_id) {
  const auto id = static_cast<unsigned int>(task_id);
  downloads_.erase(id);
  const std::u16string file = path ? std::u16string(path) : std::u16string();
  const bool good = success && response && response->GetResponseCode() == 200;
  if (!good) {
    std::error_code ignored;
    if (!file.empty())
      std::filesystem::remove(vq::text::to_utf8(file), ignored);
    VQ_LOG(kLogError, u"[检查更新服务]下载文件失败，任务ID为[%d]", id);
  }
  for (UpdateTaskReceiver* receiver : receivers_)
    receiver->OnDownloadComplete(id, good, file);
  return 0;
}

int NetworkModule::OnDownloadProgress(int, CHttpRequest*, CHttpResponse*, const char16_t* path, int task_id,
                                      uint64_t total, uint64_t done, uint32_t) {
  if (total == 0)
    return 0;
  const int percent = static_cast<int>(static_cast<double>(done) * 100.0 / static_cast<double>(total));
  const bool file_download = path && path[0];
  for (UpdateTaskReceiver* receiver : receivers_)
    receiver->OnDownloadProgress(static_cast<unsigned int>(task_id), file_download, percent);
  return 0;
}

bool RetryPinned(UpdateNetwork& network, int failure_kind, update_interface_helper::UpdateTaskInfo* task) {
  if (failure_kind != kAnswerNoResponse || !task->international ||
      task->ip_index >= static_cast<int>(LoadUpdateServiceSettings().pinned_addresses.size()))
    return false;
  ++task->ip_index;
  return network.RequestUpdateInfo(*task);
}
