// The update agent's only way to the update service: the sealed update
// request of a task, package downloads into a task's package path, and the
// answers, completions and progress handed to the task servers.
//
// Thread: made, used and destroyed on one thread that pumps messages (the
// agent's thread); the transfers run on the pool of its own downloader,
// whose completions come back to that thread, where the receivers are
// called in the order given. Settings (update_service_settings.h) are read
// at every request.
//
// Safe forms kept here: a reply that is not signed (type 1 or 2) may not
// offer a package, and an offered "version" must be numbers separated by
// single dots, since it becomes a folder and file name; either fault makes
// the answer unreadable (kind 2). A download that fails or answers other
// than 200 leaves no file at the package path.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "envelope/api_envelope.h"
#include "http/http_downloader.h"
#include "updateagent/update_network.h"

class NetworkModule final : public UpdateNetwork {
 public:
  // Loads libZelNetBase (found with update_helpers::LocateMakerDll) when
  // this process has not yet.
  NetworkModule();
  ~NetworkModule();
  NetworkModule(const NetworkModule&) = delete;
  NetworkModule& operator=(const NetworkModule&) = delete;

  // Receivers hear of every answer, completion and progress, in this order.
  void SetReceivers(std::vector<UpdateTaskReceiver*> receivers) { receivers_ = std::move(receivers); }

  bool RequestUpdateInfo(update_interface_helper::UpdateTaskInfo task) override;
  bool Download(update_interface_helper::UpdateTaskInfo task) override;
  void CancelDownload(unsigned int task_id) override;

  // "arch", "m2", "mid", "rand", "system_version", "timestamp".
  static ApiParams AddCommonParams();
  // The "data" object of a task's update request.
  static Json::Value UpdateRequestData(const update_interface_helper::UpdateTaskInfo& task);
  // Reads one answer body: kAnswerOk with the "ugradeInfo" object, or the
  // failure kind (the reason is logged with the task id).
  static int ReadAnswer(std::string_view body, unsigned int task_id, const RsaPublicKey& key, Json::Value* answer);

  // The statistics report of a task (statistics_report.h): sent on a new
  // thread (the result is dropped), or on the calling thread within the
  // task's time-out (true when the transfer reported no error).
  static void ReportInstFinish(const update_interface_helper::UpdateTaskInfo& task);
  static bool ReportInstFinishSync(const update_interface_helper::UpdateTaskInfo& task);

  // Tasks the downloader still holds.
  size_t PendingTransfers() const { return downloader_->TaskCount(); }

 private:
  int OnDownloadProgress(int job, CHttpRequest* request, CHttpResponse* response, const char16_t* path, int task_id,
                         uint64_t total, uint64_t done, uint32_t delta);
  int OnDownloadFileComplete(int job, int success, CHttpRequest* request, CHttpResponse* response, const char16_t* path,
                             int task_id);
  int onDownloadBufferComplete(int job, int success, CHttpRequest* request, CHttpResponse* response, const char* data,
                               uint32_t size, int task_id);

  std::unique_ptr<HttpMsgCallbackSink<CECHttpDownloader>> downloader_;
  CECHttpDownloadEventPtr<NetworkModule> sink_;
  std::vector<UpdateTaskReceiver*> receivers_;
  // Package downloads under way, by task id, until their completion.
  std::map<unsigned int, std::shared_ptr<CHttpRequest>> downloads_;
};

// "<temporary folder>/Up-<task name>-<answer version>" with ".exe" for an
// executable package and ".cab" for a cabinet ('/' in the name become '_').
std::u16string MakeDownloadTargetPath(const update_interface_helper::UpdateTaskInfo& task);

// Removes what earlier downloads of the task's name left in the temporary
// folder, of any version: partial files ("<package>.XXXXXX.part", also of a
// task's own download file) and downloads no task took ("<package>.<task
// id>.download"); packages themselves stay. The caller holds the name's lock,
// so no other process downloads them meanwhile.
void RemoveLeftoverDownloads(const update_interface_helper::UpdateTaskInfo& task);

// "%d.%d.%d" of the system's version (GetOsVersionInfo), made once.
std::u16string SystemVersionText();

// Numbers separated by single dots ("1.2.0.15"): what an offered version
// must look like to become part of a path.
bool IsVersionText(std::u16string_view version);
