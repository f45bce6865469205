// The start-up services: the main window is still the stand-in
// (stand_in_main_window.h); the disk model, the account client and usage
// events are the real ones (mainapp/scancore/merrow_manager.h,
// nuv_user_client.h, telemetry_helper.h). Each part replaces its piece here
// as it lands.
#pragma once

#include "mainapp/app/app_services.h"

class StandInServices final : public AppServices {
 public:
  bool InitMerrowManager() override;
  void ReleaseVdsService() override;
  void InitUserClient(const AppInfo& info, const std::u16string& path) override;
  bool StartLoginServer() override;
  void StartUsageEvents() override;
  bool CreateMainWindow() override;
  void StopUsageEvents() override;
  void DestroyUserClient() override;
};
