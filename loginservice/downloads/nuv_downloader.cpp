#include "loginservice/downloads/nuv_downloader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "loginservice/downloads/login_server_paths.h"
#include "platform/clock/clock.h"
#include "platform/folders/folders.h"
#include "platform/text/utf.h"
#include "platform/window/message_queue.h"

using vq::text::to_utf8;

namespace {

constexpr char kContentType[] = "Content-Type: application/x-www-form-urlencoded";
constexpr char kUserAgent[] =
    "Mozilla/5.0 (Windows NT 10.0; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/55.0.2883.87 "
    "Safari/537.36";
constexpr long kTimeoutMs = 300000;

uint32_t fnv1a_utf16le(std::u16string_view text) {
  uint32_t hash = 2166136261u;
  for (char16_t unit : text) {
    for (uint8_t byte : {static_cast<uint8_t>(unit & 0xFF), static_cast<uint8_t>(unit >> 8)}) {
      hash ^= byte;
      hash *= 16777619u;
    }
  }
  return hash;
}

bool response_is_200(CHttpResponse* response) { return response && response->GetResponseCode() == 200; }

}  // namespace

NuvDownloader& NuvDownloader::GetInstance() {
  static NuvDownloader* instance = new NuvDownloader();  // lives until the process ends
  return *instance;
}

NuvDownloader::NuvDownloader(Downloader& downloader)
    : downloader_(downloader),
      sink_(this, &NuvDownloader::OnDownloadProgress, &NuvDownloader::OnDownloadFileComplete, nullptr) {}

std::u16string NuvDownloader::AvatarFileName(std::u16string_view folder, std::u16string_view url) {
  return vq::text::from_utf8(vq::platform::join_path(to_utf8(folder), std::to_string(fnv1a_utf16le(url)) + ".png"));
}

std::shared_ptr<CHttpRequest> NuvDownloader::MakeRequest(std::u16string_view url) const {
  auto request = std::make_shared<CHttpRequest>();
  CEasyCurl& curl = request->Curl();
  curl.AddHeaderLine(kContentType);
  curl.AddHeader("User-Agent", kUserAgent);
  curl.SetUrl(url);
  curl.SetTimeoutMs(kTimeoutMs);
  return request;
}

int NuvDownloader::DownloadAvatar(std::u16string_view url) {
  const std::u16string folder = GetLoginServerDataPath(u"user");
  if (folder.empty() || !vq::platform::create_folders(to_utf8(folder), 0700))
    return 0;
  const std::u16string path = AvatarFileName(folder, url);
  if (vq::platform::is_regular_file(to_utf8(path))) {
    if (avatar_receiver_)
      avatar_receiver_(path);
    return 0;
  }
  return downloader_.AddTask(MakeRequest(url), path, sink_.get(), kAvatarValue);
}

int NuvDownloader::DownloadFile(std::u16string_view url, std::u16string_view target_path, vq::win::Hwnd page_window) {
  const int id = downloader_.AddTask(MakeRequest(url), std::u16string(target_path), sink_.get(), kPageValue);
  if (id != 0)
    pages_[id] = page_window;
  return id;
}

void NuvDownloader::SendToPage(vq::win::Hwnd page, int task_id, intptr_t value) const {
  vq::win::send_message(page, kDownloadMessage, static_cast<vq::win::WParam>(task_id), value);
}

int NuvDownloader::OnDownloadFileComplete(int task_id, int success, CHttpRequest*, CHttpResponse* response,
                                          const char16_t* path, int value) {
  const bool finished = success && response_is_200(response);
  // Only a completed transfer put a file at the path; a failed one never
  // touched it, and whatever was there before stays.
  if (!finished && success && path) {
    std::error_code ignored;
    std::filesystem::remove(to_utf8(path), ignored);
  }
  if (auto page = pages_.find(task_id); page != pages_.end()) {
    const vq::win::Hwnd window = page->second;
    pages_.erase(page);
    last_progress_tick_.erase(task_id);
    SendToPage(window, task_id, finished ? kFinished : kFailed);
  } else if (value == kAvatarValue && finished && avatar_receiver_ && path) {
    avatar_receiver_(path);
  }
  return 0;
}

int NuvDownloader::OnDownloadProgress(int task_id, CHttpRequest*, CHttpResponse*, const char16_t*, int, uint64_t total,
                                      uint64_t done, uint32_t) {
  auto page = pages_.find(task_id);
  if (page == pages_.end())
    return 0;
  uint32_t& last = last_progress_tick_.try_emplace(task_id, 0).first->second;
  const uint32_t now = ticks_ ? ticks_() : vq::platform::get_tick_count();
  if (now - last < kProgressIntervalMs)
    return 0;
  last = now;
  if (total == 0 || done == 0)
    return 0;
  const double percent = std::trunc(static_cast<double>(done) * 100.0 / static_cast<double>(total));
  SendToPage(page->second, task_id, static_cast<intptr_t>(std::clamp(percent, 0.0, 100.0)));
  return 0;
}
