// Test support: the network as a task server sees it. Requests and
// downloads are recorded, accepted or refused as the test says, and
// answered by the test calling the server itself.
#pragma once

#include <vector>

#include "updateagent/update_network.h"

namespace update_testing {

struct FakeNetwork final : UpdateNetwork {
  std::vector<update_interface_helper::UpdateTaskInfo> requests;
  std::vector<update_interface_helper::UpdateTaskInfo> downloads;
  bool accept_requests = true;
  bool accept_downloads = true;
  bool RequestUpdateInfo(update_interface_helper::UpdateTaskInfo task) override {
    requests.push_back(task);
    return accept_requests;
  }
  bool Download(update_interface_helper::UpdateTaskInfo task) override {
    downloads.push_back(task);
    return accept_downloads;
  }
  void CancelDownload(unsigned int task_id) override { cancelled.push_back(task_id); }
  std::vector<unsigned int> cancelled;
};

}  // namespace update_testing
