#include "install/core/registration.h"

#include <filesystem>

#include "common/app_settings.h"
#include "install/core/install_paths.h"
#include "platform/folders/folders.h"
#include "platform/text/utf.h"
#include "platform/text/wformat.h"

namespace {

using vq::platform::SettingsStatus;

std::u16string Wide(const std::string& path) { return vq::text::from_utf8(path); }

// The numbers of a dotted version; each as far as its digits go.
std::vector<uint64_t> VersionNumbers(std::u16string_view text) {
  std::vector<uint64_t> numbers;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t dot = std::min(text.find(u'.', start), text.size());
    uint64_t value = 0;
    for (size_t i = start; i < dot && text[i] >= u'0' && text[i] <= u'9'; ++i)
      value = std::min<uint64_t>(value * 10 + (text[i] - u'0'), UINT32_MAX);
    numbers.push_back(value);
    start = dot + 1;
  }
  return numbers;
}

}  // namespace

std::u16string GetInstalledVersion(const vq::platform::SettingsStore& user_settings) {
  std::u16string version;
  if (user_settings.get_string(kUninstallKey, u"DisplayVersion", &version) != SettingsStatus::Ok)
    return u"";
  return version;
}

int CompareVersions(std::u16string_view a, std::u16string_view b) {
  std::vector<uint64_t> left = a.empty() ? std::vector<uint64_t>{0} : VersionNumbers(a);
  std::vector<uint64_t> right = b.empty() ? std::vector<uint64_t>{0} : VersionNumbers(b);
  const size_t count = std::max(left.size(), right.size());
  left.resize(count, 0);
  right.resize(count, 0);
  for (size_t i = 0; i < count; ++i) {
    if (left[i] != right[i])
      return left[i] < right[i] ? -1 : 1;
  }
  return 0;
}

std::u16string VersionText(const vq::platform::FileVersion& version) {
  return vq::text::wformat(u"%d.%d.%d.%d", version[0], version[1], version[2], version[3]);
}

std::u16string InstallDateText(time_t when) {
  struct tm parts = {};
  if (localtime_r(&when, &parts) == nullptr)
    return u"";
  return vq::text::wformat(u"%04d%02d%02d", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
}

uint64_t GetDirectorySize(const std::string& folder) {
  uint64_t total = 0;
  std::error_code error;
  std::filesystem::recursive_directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied,
                                                   error);
  for (; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    std::error_code ignored;
    if (it->is_regular_file(ignored) && !it->is_symlink(ignored))
      total += it->file_size(ignored) == static_cast<uintmax_t>(-1) ? 0 : it->file_size(ignored);
  }
  return total;
}

bool WriteUninstallKey(vq::platform::SettingsStore& user_settings, const std::string& folder,
                       std::u16string_view version, std::u16string_view date) {
  const uint64_t kib = GetDirectorySize(folder) >> 10;
  const std::u16string main_program = Wide(vq::platform::join_path(folder, kMainProgramFile));
  bool ok = user_settings.set_string(kUninstallKey, u"DisplayIcon", main_program) == SettingsStatus::Ok;
  ok &= user_settings.set_string(kUninstallKey, u"DisplayName", kProductName) == SettingsStatus::Ok;
  ok &= user_settings.set_string(kUninstallKey, u"DisplayVersion", version) == SettingsStatus::Ok;
  ok &= user_settings.set_dword(kUninstallKey, u"EstimatedSize",
                                static_cast<uint32_t>(std::min<uint64_t>(kib, UINT32_MAX))) == SettingsStatus::Ok;
  ok &= user_settings.set_string(kUninstallKey, u"InstallDate", date) == SettingsStatus::Ok;
  ok &= user_settings.set_string(kUninstallKey, u"InstallLocation", Wide(folder)) == SettingsStatus::Ok;
  ok &= user_settings.set_string(kUninstallKey, u"Publisher", kPublisher) == SettingsStatus::Ok;
  ok &= user_settings.set_string(kUninstallKey, u"UninstallString",
                                 Wide(vq::platform::join_path(folder, kRemoverFile))) == SettingsStatus::Ok;
  return ok;
}

bool WriteAppPaths(vq::platform::SettingsStore& user_settings, const std::string& folder) {
  bool ok = user_settings.set_string(kAppPathsKey, u"", Wide(vq::platform::join_path(folder, kMainProgramFile))) ==
            SettingsStatus::Ok;
  ok &= user_settings.set_string(kAppPathsKey, u"Path", Wide(folder)) == SettingsStatus::Ok;
  return ok;
}

bool WriteAppChannel(vq::platform::SettingsStore& user_settings, std::u16string_view channel) {
  return user_settings.set_string(kConfigKey, u"appChannel", channel) == SettingsStatus::Ok;
}
