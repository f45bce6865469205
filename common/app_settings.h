// The product's persistent settings and the small typed settings functions
// every program uses, over the settings store (platform/settings)
// that stands in for the registry.
//
// Key "Software\Corvix\Vaultiq\Config" in the current user's hive:
//   "lang"        DWORD   0 English, 1 Simplified Chinese, 2 Russian; missing
//                         or 3 and above count as 0
//   "clicked"     DWORD   1 once the user has started a first scan
//   "appChannel"  string  install channel written by the installer
//   "ssd_trim_warning", "upEnvironment"  read and written by their owners
//                         with the functions below
//
// The Read/Write functions take the hive ("root") last; a null root or an
// empty subkey gives false without touching any store. A value of another
// type than asked for gives false. Every function may be called from any
// thread; the caches of AppSettings are guarded.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/settings/settings_store.h"

inline constexpr char16_t kConfigKey[] = u"Software\\Corvix\\Vaultiq\\Config";

enum UiLanguage { kLanguageEnglish = 0, kLanguageChinese = 1, kLanguageRussian = 2 };

// The process's stores of the two hives, fixed at first use.
vq::platform::SettingsStore* CurrentUserRoot();
vq::platform::SettingsStore* LocalMachineRoot();

// On failure `out` keeps what the caller put there.
bool ReadRegistryDword(std::u16string_view subkey, std::u16string_view value_name, uint32_t& out,
                       const vq::platform::SettingsStore* root);
// Values of up to 511 characters; a longer one fails.
bool ReadRegistryString(std::u16string_view subkey, std::u16string_view value_name, std::u16string& out,
                        const vq::platform::SettingsStore* root);
bool WriteRegistryDword(std::u16string_view subkey, std::u16string_view value_name, uint32_t value,
                        vq::platform::SettingsStore* root);

class AppSettings {
 public:
  explicit AppSettings(vq::platform::SettingsStore* root) : root_(root) {}
  // Over the current user's hive.
  static AppSettings& GetInstance();

  int ReadLanguageSetting() const;
  bool WriteLanguageSetting(int language);

  // Reads "clicked" into the cached flag.
  void LoadClickedFlag();
  bool IsClicked() const { return clicked_.load(); }
  // Writes "clicked" = 1 the first time only (at most once per process).
  void SetClickedFlag();

  // The cached channel; read while the cache is empty.
  std::u16string GetAppChannel();

 private:
  vq::platform::SettingsStore* root_;
  std::atomic<bool> clicked_{false};
  std::mutex channel_lock_;
  std::u16string channel_;
};

// The same on AppSettings::GetInstance().
int ReadLanguageSetting();
bool WriteLanguageSetting(int language);
void LoadClickedFlag();
void SetClickedFlag();
std::u16string GetAppChannel();
