// The start-up services of the program: the disk model, the account client,
// usage events and the main window, all the real ones
// (mainapp/scancore/merrow_manager.h, nuv_user_client.h, telemetry_helper.h,
// mainapp/windows/create_main_window.h). Tools derive from it to swap a
// companion for a recording one.
#pragma once

#include "mainapp/app/app_services.h"

class StandInServices : public AppServices {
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
