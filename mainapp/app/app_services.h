// What the main program's start-up and shutdown (VaultiqMainApp::Run) reach
// in the parts that are built on their own: the disk model, the account
// service's client, usage events and the main window. Run calls them in its
// fixed order; StandInServices (stand_in_services.h) answers for the parts
// not built yet, and each part replaces its stand-in as it lands.
#pragma once

#include <string>

#include "mainapp/scancore/app_info.h"

class AppServices {
 public:
  virtual ~AppServices() = default;

  // DISK thread: bring the disk model up (false is logged, start-up goes
  // on), and release what it holds of the system at shutdown.
  virtual bool InitMerrowManager() = 0;
  virtual void ReleaseVdsService() = 0;

  // UI thread, in this order at start-up.
  virtual void InitUserClient(const AppInfo& info, const std::u16string& login_server_path) = 0;
  // Only when the account service's program exists.
  virtual bool StartLoginServer() = 0;
  virtual void StartUsageEvents() = 0;
  // The main window, or the hand-over to the one that runs: true when the
  // message loop is to run.
  virtual bool CreateMainWindow() = 0;

  // UI thread, in this order at shutdown.
  virtual void StopUsageEvents() = 0;
  virtual void DestroyUserClient() = 0;
};

// Where Run finds the program's companions; empty texts take the program
// folder's own files.
struct AppConfig {
  std::string engine_path;           // libKr.so
  std::u16string login_server_path;  // NuvLoginServer
};
