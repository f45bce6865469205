// The scan states the main window shows, held by GlobalStateManager; the
// values are fixed (they travel in WM_SCAN_STATE_CHANGED).
#pragma once

#include <string>

enum ScanState : int {
  ScanState_ParseVolumeFileSystem = 0,
  ScanState_DeepScanning = 1,
  ScanState_ScanFinish = 2,
  ScanState_DeepFinish = 3,
  ScanState_Scanning = 4,
  ScanState_Finish = 5,
  ScanState_Pause = 6,
  ScanState_Stop = 7,
  ScanState_No = 8,
};

// "ScanState_ParseVolumeFileSystem" ... "ScanState_No", "ScanState_Unknown"
// for any other value.
std::u16string ScanStateName(int state);
