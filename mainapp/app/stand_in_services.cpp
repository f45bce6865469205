#include "mainapp/app/stand_in_services.h"

#include "mainapp/app/stand_in_main_window.h"
#include "mainapp/scancore/merrow_manager.h"

bool StandInServices::InitMerrowManager() { return MerrowManager::GetInstance().InitMerrowManager(); }

void StandInServices::ReleaseVdsService() { MerrowManager::GetInstance().ReleaseVdsService(); }

bool StandInServices::CreateMainWindow() { return createMainWindow(); }
