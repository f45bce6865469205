#include "mainapp/app/stand_in_services.h"

#include "mainapp/app/stand_in_main_window.h"

bool StandInServices::CreateMainWindow() { return createMainWindow(); }
