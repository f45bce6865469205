// The designed progress sink is libcurl's double-based one.
#define CURL_DISABLE_DEPRECATION
#include "http/easy_curl.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <new>
#include <set>
#include <system_error>

#include "common/log_writer.h"
#include "common/maker_libs.h"
#include "platform/clock/clock.h"
#include "platform/fd/fd_io.h"
#include "platform/fd/file.h"
#include "platform/folders/folders.h"
#include "platform/text/utf.h"

using vq::platform::UniqueFd;
using vq::text::to_utf8;

namespace {

constexpr long kConnectTimeoutMs = 30000;
constexpr long kTimeoutMs = 60000;

// The temporary files of this process's transfers into files. Those still
// there when the process exits are removed then: a transfer on a thread
// nobody waits for (the completion pool leaves one in a transfer to end by
// itself) would otherwise leave its half file for good; quick_exit removes
// them too. Never destroyed, since such threads may still reach it while the
// process exits.
class PartialFiles {
 public:
  static PartialFiles& Get() {
    static PartialFiles* const files = [] {
      auto* made = new PartialFiles;
      std::atexit([] { Get().RemoveAllAtExit(); });
      std::at_quick_exit([] { Get().RemoveAllAtExit(); });
      return made;
    }();
    return *files;
  }

  // "<target>.XXXXXX.part", made and recorded; none once the process exits.
  vq::platform::Result<vq::platform::UniqueFile> Create(const std::string& target) {
    std::lock_guard lock(mu_);
    if (exiting_)
      return vq::platform::make_error(vq::platform::ErrorKind::invalid, "the process is exiting");
    vq::platform::Result<vq::platform::UniqueFile> file = vq::platform::create_unique_file(target + ".", ".part");
    if (file)
      paths_.insert(file->path);
    return file;
  }

  // Done with the file: it was renamed or removed.
  void Forget(const std::string& path) {
    std::lock_guard lock(mu_);
    paths_.erase(path);
  }

 private:
  void RemoveAllAtExit() {
    std::lock_guard lock(mu_);
    exiting_ = true;
    std::error_code ignored;
    for (const std::string& path : paths_)
      std::filesystem::remove(path, ignored);
    paths_.clear();
  }

  std::mutex mu_;
  std::set<std::string> paths_;
  bool exiting_ = false;
};

}  // namespace

ZelNetTable ProcessZelNetTable() {
  ZelNetBaseLoader& loader = GetZelNetBaseLoader();
  return loader.GetState() == ZelNetBaseLoader::kLoaded ? ZelNetTable(loader.Table()) : ZelNetTable();
}

int LoadZelNetBaseFile(const std::u16string& path) {
  if (!vq::platform::is_regular_file(to_utf8(path)))
    return 2;
  return GetZelNetBaseLoader().Load(path) ? 0 : 2;
}

void UnloadZelNetBase() { GetZelNetBaseLoader().Unload(); }

bool GrowableBuffer::Append(const void* bytes, size_t count) {
  const size_t needed = bytes_.size() + count;
  if (count > limit_ || needed > limit_)
    return false;
  try {
    if (needed > bytes_.capacity()) {
      const size_t capacity = bytes_.capacity();
      bytes_.reserve(capacity == 0 ? needed : std::min(limit_, std::max(needed, capacity + capacity / 2)));
    }
    const auto* first = static_cast<const uint8_t*>(bytes);
    bytes_.insert(bytes_.end(), first, first + count);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

std::shared_ptr<CEasyCurl> CEasyCurl::Create(ZelNetTable table) { return std::make_shared<CEasyCurl>(table); }

CEasyCurl::CEasyCurl(ZelNetTable table) : table_(table) {
  if (CURL* handle = table_.EasyInit()) {
    handle_ = std::shared_ptr<CURL>(handle, [table](CURL* h) { table.EasyCleanup(h); });
    SetConnectTimeoutMs(kConnectTimeoutMs);
    SetTimeoutMs(kTimeoutMs);
  }
}

CEasyCurl::~CEasyCurl() {
  table_.SlistFreeAll(header_list_);
  table_.SlistFreeAll(resolve_list_);
  Unmap();
  if (!temporary_path_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(temporary_path_, ignored);
    PartialFiles::Get().Forget(temporary_path_);
  }
}

bool CEasyCurl::AddHeader(std::string_view name, std::string_view value) {
  std::string line(name);
  line += ':';
  line += value;
  return AddHeaderLine(line);
}

bool CEasyCurl::AddHeaderLine(std::string_view line) {
  if (curl_slist* list = table_.SlistAppend(header_list_, std::string(line).c_str()))
    header_list_ = list;
  return header_list_ != nullptr;
}

CURLcode CEasyCurl::SetUrl(std::u16string_view url) { return SetOption(CURLOPT_URL, to_utf8(url)); }
CURLcode CEasyCurl::SetTimeoutMs(long ms) { return SetOption(CURLOPT_TIMEOUT_MS, ms); }
CURLcode CEasyCurl::SetConnectTimeoutMs(long ms) { return SetOption(CURLOPT_CONNECTTIMEOUT_MS, ms); }

bool CEasyCurl::AddResolve(std::string_view entry) {
  curl_slist* list = table_.SlistAppend(resolve_list_, std::string(entry).c_str());
  if (!list)
    return false;
  resolve_list_ = list;
  return table_.EasySetopt(handle_.get(), CURLOPT_RESOLVE, resolve_list_) == CURLE_OK;
}

CURLcode CEasyCurl::SetPostData(std::string_view body) {
  CURLcode result = table_.EasySetopt(handle_.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  if (result == CURLE_OK)
    result = table_.EasySetopt(handle_.get(), CURLOPT_COPYPOSTFIELDS, body.data());
  return result;
}

CURLcode CEasyCurl::SetOption(CURLoption option, long value) { return table_.EasySetopt(handle_.get(), option, value); }

CURLcode CEasyCurl::SetOption(CURLoption option, const std::string& text) {
  return table_.EasySetopt(handle_.get(), option, text.c_str());
}

void CEasyCurl::SetProgressCallback(size_t slot, ProgressCallback callback, void* data) {
  if (slot < kProgressSlots)
    progress_[slot] = {callback, data};
}

int CEasyCurl::OpenTargetFile(std::u16string_view path) {
  // The temporary file sits in the target's folder, so the final rename
  // never crosses file systems.
  vq::platform::Result<vq::platform::UniqueFile> file = PartialFiles::Get().Create(to_utf8(path));
  if (!file) {
    last_system_error_ = file.error().os_error;
    VQ_LOG(kLogError, u"m_cacheFile Create %s %d", std::u16string(path), last_system_error_);
    return -1;
  }
  file_ = std::move(file->fd);
  temporary_path_ = std::move(file->path);
  target_path_ = path;
  return 0;
}

CURLcode CEasyCurl::SetSinks() {
  CURL* h = handle_.get();
  CURLcode result;
  if ((result = table_.EasySetopt(h, CURLOPT_WRITEFUNCTION, &BodySink)) != CURLE_OK ||
      (result = table_.EasySetopt(h, CURLOPT_WRITEDATA, this)) != CURLE_OK ||
      (result = table_.EasySetopt(h, CURLOPT_HEADERFUNCTION, &HeaderSink)) != CURLE_OK ||
      (result = table_.EasySetopt(h, CURLOPT_HEADERDATA, this)) != CURLE_OK ||
      (result = table_.EasySetopt(h, CURLOPT_NOPROGRESS, 0L)) != CURLE_OK ||
      (result = table_.EasySetopt(h, CURLOPT_PROGRESSFUNCTION, &ProgressSink)) != CURLE_OK ||
      (result = table_.EasySetopt(h, CURLOPT_PROGRESSDATA, this)) != CURLE_OK ||
      (result = table_.EasySetopt(h, CURLOPT_HTTPHEADER, header_list_)) != CURLE_OK ||
      (result = table_.EasySetopt(h, CURLOPT_FOLLOWLOCATION, 1L)) != CURLE_OK)
    return result;
  return CURLE_OK;
}

int CEasyCurl::Request(std::u16string_view path, bool close_file_after) {
  if (performed_)
    return 0;
  progress_tick_ = 0;
  last_system_error_ = 0;
  last_result_ = 0;
  if (!path.empty() && OpenTargetFile(path) != 0)
    return -1;
  if (CURLcode result = SetSinks(); result != CURLE_OK) {
    handle_.reset();
    VQ_LOG(kLogError, u"Curl_easy_perform end return %d", static_cast<int>(result));
    last_result_ = FinishTargetFile(result, true);
    return last_result_;
  }
  performed_ = true;
  last_result_ = FinishTargetFile(PerformWithRetry(), close_file_after);
  return last_result_;
}

int CEasyCurl::PerformWithRetry() {
  bool retried = false;
  for (;;) {
    const int result = table_.EasyPerform(handle_.get());
    if (result == CURLE_OK)
      return result;
    VQ_LOG(kLogError, u"Curl_easy_perform return %d", result);
    if ((result != CURLE_COULDNT_CONNECT && result != CURLE_COULDNT_RESOLVE_PROXY) || retried)
      return result;
    // Maybe a proxy that cannot be reached: try once without one.
    if (SetOption(static_cast<CURLoption>(kZelNetOptDirectConnect), 1L) != CURLE_OK) {
      table_.EasySetopt(handle_.get(), CURLOPT_PROXY, nullptr);
      if (SetOption(CURLOPT_PROXYTYPE, kZelNetNoProxyType) != CURLE_OK)
        return result;
    }
    VQ_LOG(kLogError, u"curl_error_7_retry");
    retried = true;
    if (!RestartSinks())
      return result;
  }
}

// What a failed attempt may have left in the sinks goes before the retry.
bool CEasyCurl::RestartSinks() {
  headers_.Clear();
  body_.Clear();
  total_bytes_ = done_bytes_ = 0;
  return !file_.valid() || vq::platform::empty_file(file_.get()).ok();
}

int CEasyCurl::FinishTargetFile(int result, bool close_file_after) {
  if (temporary_path_.empty())
    return result;
  if (result == CURLE_OK) {
    std::error_code renamed;
    std::filesystem::rename(temporary_path_, to_utf8(target_path_), renamed);
    if (renamed) {
      last_system_error_ = renamed.value();
      result = CURLE_WRITE_ERROR;
    }
  }
  if (result != CURLE_OK) {
    std::error_code ignored;
    std::filesystem::remove(temporary_path_, ignored);
    file_.reset();
  } else if (close_file_after) {
    file_.reset();
  }
  PartialFiles::Get().Forget(temporary_path_);
  temporary_path_.clear();
  return result;
}

size_t CEasyCurl::BodySink(char* bytes, size_t size, size_t count, void* self) {
  auto* curl = static_cast<CEasyCurl*>(self);
  const size_t total = size * count;
  if (total == 0 || curl->aborted_.load(std::memory_order_relaxed))
    return 0;
  if (curl->file_.valid()) {
    if (const vq::platform::Status written = vq::platform::write_all(curl->file_.get(), bytes, total); !written) {
      curl->last_system_error_ = written.error().os_error;
      return 0;
    }
    return total;
  }
  // Returning less than given ends the transfer with a write error at once.
  return curl->body_.Append(bytes, total) ? total : 0;
}

size_t CEasyCurl::HeaderSink(char* bytes, size_t size, size_t count, void* self) {
  auto* curl = static_cast<CEasyCurl*>(self);
  const size_t total = size * count;
  return curl->headers_.Append(bytes, total) ? total : 0;
}

int CEasyCurl::ProgressSink(void* self, double download_total, double download_done, double, double) {
  auto* curl = static_cast<CEasyCurl*>(self);
  // libcurl calls this at least once a second, so a stalled transfer ends
  // too; any answer but 0 ends it with result 42.
  if (curl->aborted_.load(std::memory_order_relaxed))
    return 1;
  curl->total_bytes_ = download_total > 0 ? static_cast<uint64_t>(download_total) : 0;
  curl->done_bytes_ = download_done > 0 ? static_cast<uint64_t>(download_done) : 0;
  const Progress& progress = curl->progress_[0];
  if (!progress.callback)
    return 0;
  const uint32_t now = vq::platform::get_tick_count();
  if (now - curl->progress_tick_ > kProgressIntervalMs || now < curl->progress_tick_) {
    curl->progress_tick_ = now;
    progress.callback(curl, progress.data);
  }
  return 0;
}

long CEasyCurl::GetResponseCode() const {
  long code = 0;
  return handle_ && table_.EasyGetinfo(handle_.get(), CURLINFO_RESPONSE_CODE, &code) == CURLE_OK ? code : -1;
}

std::string CEasyCurl::GetEffectiveUrl() const {
  char* url = nullptr;
  if (!handle_ || table_.EasyGetinfo(handle_.get(), CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || !url)
    return {};
  return url;
}

const uint8_t* CEasyCurl::GetBody(uint64_t* size) {
  Request(u"", false);
  if (target_path_.empty()) {
    if (body_.bytes().empty())
      return nullptr;
    *size = body_.bytes().size();
    return body_.bytes().data();
  }
  if (!view_) {
    vq::platform::Result<vq::platform::MappedFile> mapped = vq::platform::MappedFile::map(to_utf8(target_path_));
    if (!mapped)
      return nullptr;
    view_.emplace(std::move(*mapped));
  }
  *size = view_->bytes().size();
  return view_->bytes().data();
}

void CEasyCurl::Unmap() { view_.reset(); }

namespace EasyCurl {

HRESULT CHttpRequest::Perform(std::shared_ptr<CHttpResponse>* response, std::u16string_view path,
                              bool close_file_after) {
  const int result = curl_->Request(path, close_file_after);
  if (result != CURLE_OK && result != CURLE_ABORTED_BY_CALLBACK)
    return YY::Base::E_FAIL;
  if (response)
    *response = std::make_shared<CHttpResponse>(curl_);
  return YY::Base::S_OK;
}

}  // namespace EasyCurl
