// The two seams between the task servers and the network module: what a
// server asks of the network (requests and downloads) and what the network
// tells every server (answers, completions, progress). Both run on the
// agent's thread; a server ignores ids it does not hold (task ids are
// unique across servers).
#pragma once

#include <json/json.h>

#include <string>

#include "updateagent/update_task_info.h"

// Failure kinds of an update answer.
inline constexpr int kAnswerOk = 0;
inline constexpr int kAnswerNoResponse = 1;  // no usable HTTP answer: the pinned retry applies
inline constexpr int kAnswerUnreadable = 2;

class UpdateNetwork {
 public:
  // True when the sealed update request was queued; the answer arrives in
  // UpdateTaskReceiver::OnUpdateInfo.
  virtual bool RequestUpdateInfo(update_interface_helper::UpdateTaskInfo task) = 0;
  // True when the download into task.package_path was queued.
  virtual bool Download(update_interface_helper::UpdateTaskInfo task) = 0;
  // Ends the task's download under way, if any: it completes as failed and
  // leaves no file.
  virtual void CancelDownload(unsigned int task_id) = 0;

 protected:
  ~UpdateNetwork() = default;
};

class UpdateTaskReceiver {
 public:
  // `answer` is the "ugradeInfo" object on success, an empty object
  // otherwise.
  virtual void OnUpdateInfo(unsigned int task_id, bool success, int failure_kind, const Json::Value& answer) = 0;
  virtual void OnDownloadComplete(unsigned int task_id, bool success, const std::u16string& path) = 0;
  // `file_download` is false for the progress of an update request.
  virtual void OnDownloadProgress(unsigned int task_id, bool file_download, int percent) = 0;

 protected:
  ~UpdateTaskReceiver() = default;
};

// The pinned retry of a failed update request: when the service gave no
// usable reply and the task is international with pinned addresses left,
// the task's next address is taken and its request sent again. True when
// that request went out (the answer comes later).
bool RetryPinned(UpdateNetwork& network, int failure_kind, update_interface_helper::UpdateTaskInfo* task);
