// The account service's downloads: the signed-in user's avatar picture into
// a per-user cache, and file downloads that an account page asks for, whose
// progress and end go to that page's window as message 2025 (wParam task id,
// lParam a percentage 0-100 while it runs, then 200 failed or 400 finished).
//
// Threads: everything runs on the downloader's window thread (the thread
// that made the downloader, http_downloader.h); downloads are started there
// too, so the two maps need no lock.
//
// A download counts as finished only when the transfer completed and the
// server answered 200. A download that completed with another status leaves
// no file behind; one that failed never touched the target (easy_curl.h).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "http/http_downloader.h"
#include "platform/window/win_types.h"

class NuvDownloader {
 public:
  static constexpr uint32_t kDownloadMessage = 2025;
  static constexpr int kPageValue = 1000;
  static constexpr int kAvatarValue = 1001;
  static constexpr intptr_t kFailed = 200;
  static constexpr intptr_t kFinished = 400;
  static constexpr uint32_t kProgressIntervalMs = 500;

  using Downloader = HttpMsgCallbackSink<CECHttpDownloader>;
  // Where a cached or downloaded avatar's path goes (the user server's
  // SetAvatarPath, which tells the connected clients).
  using AvatarPathReceiver = std::function<void(const std::u16string& path)>;

  static NuvDownloader& GetInstance();

  explicit NuvDownloader(Downloader& downloader = Downloader::GetInstance());
  ~NuvDownloader() = default;
  NuvDownloader(const NuvDownloader&) = delete;
  NuvDownloader& operator=(const NuvDownloader&) = delete;

  void SetAvatarPathReceiver(AvatarPathReceiver receiver) { avatar_receiver_ = std::move(receiver); }
  // The progress throttle's tick count (the process clock's by default).
  void SetTickSourceForTesting(std::function<uint32_t()> ticks) { ticks_ = std::move(ticks); }

  // Fetches the avatar unless it is cached; the task id, or 0 when no
  // download was started (a cached avatar is handed on at once).
  int DownloadAvatar(std::u16string_view url);
  // A page download into `target_path`; its task id, 0 on failure.
  int DownloadFile(std::u16string_view url, std::u16string_view target_path, vq::win::Hwnd page_window);

  // "<folder>/<FNV-1a 32 of the URL's UTF-16LE bytes>.png".
  static std::u16string AvatarFileName(std::u16string_view folder, std::u16string_view url);

  int OnDownloadProgress(int task_id, CHttpRequest* request, CHttpResponse* response, const char16_t* path, int value,
                         uint64_t total, uint64_t done, uint32_t delta);
  int OnDownloadFileComplete(int task_id, int success, CHttpRequest* request, CHttpResponse* response,
                             const char16_t* path, int value);

 private:
  std::shared_ptr<CHttpRequest> MakeRequest(std::u16string_view url) const;
  void SendToPage(vq::win::Hwnd page, int task_id, intptr_t value) const;

  Downloader& downloader_;
  std::map<int, vq::win::Hwnd> pages_;
  std::map<int, uint32_t> last_progress_tick_;
  AvatarPathReceiver avatar_receiver_;
  std::function<uint32_t()> ticks_;
  CECHttpDownloadEventPtr<NuvDownloader> sink_;
};
