#include "officeviewer/viewer_settings.h"

#include "platform/settings/settings_store.h"
#include "platform/text/utf.h"

namespace vq::office {

ViewerSettings ViewerSettings::Load() {
  ViewerSettings settings;
  const platform::SettingsStore store = platform::SettingsStore::local_machine();
  std::u16string converter;
  if (store.get_string(kOfficeViewerSettingsKey, u"converterPath", &converter) == platform::SettingsStatus::Ok &&
      converter.starts_with(u'/')) {
    settings.converter = text::to_utf8(converter);
  }
  uint32_t value = 0;
  if (store.get_dword(kOfficeViewerSettingsKey, u"conversionSeconds", &value) == platform::SettingsStatus::Ok &&
      value > 0) {
    settings.conversion_limit = std::chrono::seconds(value);
  }
  if (store.get_dword(kOfficeViewerSettingsKey, u"documentLimitMiB", &value) == platform::SettingsStatus::Ok &&
      value > 0) {
    settings.document_limit = uint64_t{value} << 20;
  }
  return settings;
}

}  // namespace vq::office
