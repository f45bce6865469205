// The start-up services of the parts not built yet: the account client has
// no service to start, usage events go nowhere, and the main window is the
// stand-in (stand_in_main_window.h). The disk model is the real one. Each
// part replaces its piece here as it lands.
#pragma once

#include "mainapp/app/app_services.h"

class StandInServices final : public AppServices {
 public:
  bool InitMerrowManager() override;
  void ReleaseVdsService() override;
  void InitUserClient(const AppInfo& info, const std::u16string& path) override {
    info_ = info;
    login_server_path_ = path;
  }
  bool StartLoginServer() override { return false; }
  void StartUsageEvents() override {}
  bool CreateMainWindow() override;
  void StopUsageEvents() override {}
  void DestroyUserClient() override {}

 private:
  AppInfo info_;
  std::u16string login_server_path_;
};
