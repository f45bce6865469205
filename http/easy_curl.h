// One HTTP(S) transfer through the table of libZelNetBase (platform/zel/
// zel_net.h), and the two handles through which the downloader sees it.
//
// CEasyCurl: a URL, request headers, an optional target file, and what came
// back (headers, body in memory or in the file, result). It is configured on
// one thread and performed once, on one thread (a pool thread); it has no
// lock. Progress callbacks run on the performing thread, at most every 100 ms
// of the process clock (platform/clock). Errors come back as libcurl result
// codes (2 when the library or a table entry is missing), -1 when the target
// file cannot be created.
//
// Files: a transfer into a file writes a temporary file beside the target
// ("<target>.XXXXXX.part", mode 0600) and renames it over the target only
// when the transfer ended with result 0; any other end, a partial transfer
// (18) and an abort (42) included, removes it, and so does the process's
// exit for a transfer still under way then. So a failed download never
// leaves a half file under the target's name or beside it, and never touches
// a file already there.
//
// Connection failures (5, 7) are tried once more with a direct connection
// (no proxy). Bodies kept in memory are limited to kMaxMemoryBody bytes and
// headers to kMaxHeaderBytes; a transfer beyond that fails with a write
// error (23).
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fd/file.h"
#include "platform/fd/unique_fd.h"
#include "platform/zel/zel_net.h"
#include "yybase/base/hresult.h"

using YY::Base::HRESULT;

// The table of the process's libZelNetBase loader; empty (every call
// answers 2) until the library is loaded.
ZelNetTable ProcessZelNetTable();

// 0 when `path` names a file and the process's loader loads it, else 2.
int LoadZelNetBaseFile(const std::u16string& path);
// At exit: libcurl's global clean-up, then the library is unloaded.
void UnloadZelNetBase();

// A byte buffer with the designed growth (first allocation exactly what is
// needed, later the larger of that and 1.5 times the capacity) and a limit.
class GrowableBuffer {
 public:
  explicit GrowableBuffer(size_t limit) : limit_(limit) {}
  // False when the bytes would pass the limit or memory runs out.
  bool Append(const void* bytes, size_t count);
  void Clear() { bytes_.clear(); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
  size_t limit_;
};

class CEasyCurl : public std::enable_shared_from_this<CEasyCurl> {
 public:
  using ProgressCallback = void (*)(CEasyCurl* transfer, void* data);
  static constexpr size_t kProgressSlots = 3;
  static constexpr uint32_t kProgressIntervalMs = 100;
  static constexpr size_t kMaxMemoryBody = 64u << 20;
  static constexpr size_t kMaxHeaderBytes = 1u << 20;

  // A new easy handle with a connect time-out of 30000 ms and a time-out of
  // 60000 ms; without one the object is not valid and its calls answer as
  // the table does.
  static std::shared_ptr<CEasyCurl> Create(ZelNetTable table = ProcessZelNetTable());
  explicit CEasyCurl(ZelNetTable table);
  ~CEasyCurl();
  CEasyCurl(const CEasyCurl&) = delete;
  CEasyCurl& operator=(const CEasyCurl&) = delete;

  bool IsValid() const { return handle_ != nullptr; }

  // Appends "name:value" (no blank after the colon); true when the header
  // list is not empty afterwards.
  bool AddHeader(std::string_view name, std::string_view value);
  bool AddHeaderLine(std::string_view line);
  CURLcode SetUrl(std::u16string_view url);
  CURLcode SetTimeoutMs(long ms);
  CURLcode SetConnectTimeoutMs(long ms);
  // A "host:port:address" entry pinning a host name to an address.
  bool AddResolve(std::string_view entry);
  // POST with these bytes as the body (copied).
  CURLcode SetPostData(std::string_view body);
  // Any other option of the table: long values or text (copied by libcurl).
  CURLcode SetOption(CURLoption option, long value);
  CURLcode SetOption(CURLoption option, const std::string& text);
  // Slot 0 is the progress callback; slots 3 and above are ignored.
  void SetProgressCallback(size_t slot, ProgressCallback callback, void* data);

  // Performs the transfer once (later calls return 0 at once). `path` empty
  // keeps the body in memory. `close_file_after` closes the file when done.
  int Request(std::u16string_view path, bool close_file_after);
  // Ends the transfer with result 42 (aborted) at its next byte or progress
  // report, within about a second even when the server sends nothing; a
  // transfer not yet performed ends so as soon as it starts. Any thread.
  void Abort() { aborted_.store(true, std::memory_order_relaxed); }
  // RESPONSE_CODE, or -1 when it cannot be read.
  long GetResponseCode() const;
  // The URL the transfer ended at (after redirects); empty when unknown.
  std::string GetEffectiveUrl() const;
  // Request("", false), then the body: the memory buffer, or a read-only
  // view of the whole target file; null when empty (*size then untouched).
  const uint8_t* GetBody(uint64_t* size);
  // The memory body, moved out.
  std::vector<uint8_t> TakeBody() { return body_.Take(); }
  const std::vector<uint8_t>& Headers() const { return headers_.bytes(); }

  uint64_t TotalBytes() const { return total_bytes_; }
  uint64_t DoneBytes() const { return done_bytes_; }
  int LastResult() const { return last_result_; }
  int LastSystemError() const { return last_system_error_; }
  const std::u16string& TargetPath() const { return target_path_; }

 private:
  struct Progress {
    ProgressCallback callback = nullptr;
    void* data = nullptr;
  };

  static size_t BodySink(char* bytes, size_t size, size_t count, void* self);
  static size_t HeaderSink(char* bytes, size_t size, size_t count, void* self);
  static int ProgressSink(void* self, double download_total, double download_done, double, double);
  int OpenTargetFile(std::u16string_view path);
  CURLcode SetSinks();
  int PerformWithRetry();
  bool RestartSinks();
  int FinishTargetFile(int result, bool close_file_after);
  void Unmap();

  ZelNetTable table_;
  std::shared_ptr<CURL> handle_;
  std::u16string target_path_;
  std::string temporary_path_;
  GrowableBuffer headers_{kMaxHeaderBytes};
  GrowableBuffer body_{kMaxMemoryBody};
  vq::platform::UniqueFd file_;
  std::optional<vq::platform::MappedFile> view_;
  Progress progress_[kProgressSlots];
  uint64_t total_bytes_ = 0;
  uint64_t done_bytes_ = 0;
  curl_slist* header_list_ = nullptr;
  curl_slist* resolve_list_ = nullptr;
  bool performed_ = false;
  std::atomic<bool> aborted_{false};
  uint32_t progress_tick_ = 0;
  int last_system_error_ = 0;
  int last_result_ = 0;
};

namespace EasyCurl {

class CHttpResponse;

// The request side: owns a transfer until it is performed.
class CHttpRequest {
 public:
  explicit CHttpRequest(ZelNetTable table = ProcessZelNetTable()) : curl_(CEasyCurl::Create(table)) {}
  CEasyCurl& Curl() const { return *curl_; }
  bool IsValid() const { return curl_->IsValid(); }
  // Request; results 0 and 42 give a response sharing the transfer and S_OK,
  // any other result E_FAIL.
  HRESULT Perform(std::shared_ptr<CHttpResponse>* response, std::u16string_view path, bool close_file_after);

 private:
  std::shared_ptr<CEasyCurl> curl_;
};

// The response side of a performed transfer.
class CHttpResponse {
 public:
  explicit CHttpResponse(std::shared_ptr<CEasyCurl> curl) : curl_(std::move(curl)) {}
  CEasyCurl& Curl() const { return *curl_; }
  long GetResponseCode() const { return curl_->GetResponseCode(); }
  const uint8_t* GetBody(uint64_t* size) const { return curl_->GetBody(size); }

 private:
  std::shared_ptr<CEasyCurl> curl_;
};

}  // namespace EasyCurl
