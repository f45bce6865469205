// The plug-in's settings, read from the local machine's settings
// (platform/settings) under kOfficeViewerSettingsKey each time a preview
// starts:
//   "converterPath"      string, the LibreOffice program that turns documents
//                        into PDF (default /usr/bin/soffice); only an absolute
//                        path is taken, so no search path decides what runs
//   "conversionSeconds"  DWORD, how long one conversion may take (default 60)
//   "documentLimitMiB"   DWORD, the largest document previewed (default 512)
// A missing value, one of the wrong type, a zero and a relative path give the
// default. Any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace vq::office {

inline constexpr char16_t kOfficeViewerSettingsKey[] = u"Software\\Corvix\\Vaultiq\\OfficeViewer";

struct ViewerSettings {
  std::string converter = "/usr/bin/soffice";
  std::chrono::seconds conversion_limit{60};
  uint64_t document_limit = uint64_t{512} << 20;

  static ViewerSettings Load();
};

}  // namespace vq::office
