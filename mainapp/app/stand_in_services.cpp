#include "mainapp/app/stand_in_services.h"

#include "mainapp/scancore/merrow_manager.h"
#include "mainapp/scancore/nuv_user_client.h"
#include "mainapp/scancore/telemetry_helper.h"
#include "mainapp/windows/create_main_window.h"

bool StandInServices::InitMerrowManager() { return MerrowManager::GetInstance().InitMerrowManager(); }

void StandInServices::ReleaseVdsService() { MerrowManager::GetInstance().ReleaseVdsService(); }

void StandInServices::InitUserClient(const AppInfo& info, const std::u16string& path) {
  NuvUser::NuvUserClient& client = NuvUser::NuvUserClient::GetInstance();
  client.app_info = info;
  client.SetLoginServerPath(path);
}

bool StandInServices::StartLoginServer() { return NuvUser::NuvUserClient::GetInstance().StartLoginServer(); }

// The endpoint's window goes with the UI thread's other windows; the
// connection stays until the process ends.
void StandInServices::DestroyUserClient() { NuvUser::NuvUserClient::GetInstance().Destroy(); }

bool StandInServices::CreateMainWindow() { return createMainWindow(); }

void StandInServices::StartUsageEvents() { TelemetryHelper::GetInstance().Init(); }
void StandInServices::StopUsageEvents() { TelemetryHelper::GetInstance().Uninit(); }
