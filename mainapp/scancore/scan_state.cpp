#include "mainapp/scancore/scan_state.h"

std::u16string ScanStateName(int state) {
  static const char16_t* const kNames[] = {
      u"ScanState_ParseVolumeFileSystem",
      u"ScanState_DeepScanning",
      u"ScanState_ScanFinish",
      u"ScanState_DeepFinish",
      u"ScanState_Scanning",
      u"ScanState_Finish",
      u"ScanState_Pause",
      u"ScanState_Stop",
      u"ScanState_No",
  };
  if (state < 0 || state >= static_cast<int>(sizeof kNames / sizeof kNames[0]))
    return u"ScanState_Unknown";
  return kNames[state];
}
