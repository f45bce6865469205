#include "common/app_settings.h"

using vq::platform::SettingsStatus;
using vq::platform::SettingsStore;

namespace {

// The registry reads at most 1024 bytes of a string: 511 characters and the
// terminator.
constexpr size_t kMaxStringChars = 511;

bool Usable(const SettingsStore* root, std::u16string_view subkey) { return root && !subkey.empty(); }

}  // namespace

SettingsStore* CurrentUserRoot() {
  static SettingsStore store = SettingsStore::current_user();
  return &store;
}

SettingsStore* LocalMachineRoot() {
  static SettingsStore store = SettingsStore::local_machine();
  return &store;
}

bool ReadRegistryDword(std::u16string_view subkey, std::u16string_view value_name, uint32_t& out,
                       const SettingsStore* root) {
  return Usable(root, subkey) && root->get_dword(subkey, value_name, &out) == SettingsStatus::Ok;
}

bool ReadRegistryString(std::u16string_view subkey, std::u16string_view value_name, std::u16string& out,
                        const SettingsStore* root) {
  std::u16string value;
  if (!Usable(root, subkey) || root->get_string(subkey, value_name, &value) != SettingsStatus::Ok ||
      value.size() > kMaxStringChars)
    return false;
  out = value;
  return true;
}

bool WriteRegistryDword(std::u16string_view subkey, std::u16string_view value_name, uint32_t value,
                        SettingsStore* root) {
  return Usable(root, subkey) && root->set_dword(subkey, value_name, value) == SettingsStatus::Ok;
}

AppSettings& AppSettings::GetInstance() {
  static AppSettings settings(CurrentUserRoot());
  return settings;
}

int AppSettings::ReadLanguageSetting() const {
  uint32_t language = kLanguageEnglish;
  ReadRegistryDword(kConfigKey, u"lang", language, root_);
  return language > kLanguageRussian ? kLanguageEnglish : static_cast<int>(language);
}

bool AppSettings::WriteLanguageSetting(int language) {
  return WriteRegistryDword(kConfigKey, u"lang", static_cast<uint32_t>(language), root_);
}

void AppSettings::LoadClickedFlag() {
  uint32_t clicked = 0;
  ReadRegistryDword(kConfigKey, u"clicked", clicked, root_);
  clicked_.store(clicked != 0);
}

void AppSettings::SetClickedFlag() {
  if (!clicked_.exchange(true))
    WriteRegistryDword(kConfigKey, u"clicked", 1, root_);
}

std::u16string AppSettings::GetAppChannel() {
  std::lock_guard lock(channel_lock_);
  if (channel_.empty())
    ReadRegistryString(kConfigKey, u"appChannel", channel_, root_);
  return channel_;
}

int ReadLanguageSetting() { return AppSettings::GetInstance().ReadLanguageSetting(); }
bool WriteLanguageSetting(int language) { return AppSettings::GetInstance().WriteLanguageSetting(language); }
void LoadClickedFlag() { AppSettings::GetInstance().LoadClickedFlag(); }
void SetClickedFlag() { AppSettings::GetInstance().SetClickedFlag(); }
std::u16string GetAppChannel() { return AppSettings::GetInstance().GetAppChannel(); }
