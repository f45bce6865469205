#include "platform/device/device_map.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "platform/device/drive_letters.h"
#include "platform/settings/settings_store.h"
#include "platform/text/utf.h"

namespace vq::device {

namespace {

constexpr char16_t kConfigKey[] = u"Software\\Corvix\\Vaultiq\\Config";
constexpr char16_t kDeviceMapValue[] = u"deviceMap";

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

bool valid_key(const std::string& key) {
  if (key.size() == 1)
    return key[0] >= 'A' && key[0] <= 'Z';
  const std::string prefix = "PHYSICALDRIVE";
  if (key.size() <= prefix.size() || key.compare(0, prefix.size(), prefix) != 0)
    return false;
  const std::string_view number = std::string_view(key).substr(prefix.size());
  return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::vector<DeviceMapEntry> parse_device_map(std::string_view text) {
  std::vector<DeviceMapEntry> entries;
  while (!text.empty()) {
    size_t end = text.find(';');
    std::string_view item = trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    size_t eq = item.find('=');
    if (eq == std::string_view::npos)
      continue;
    DeviceMapEntry entry;
    entry.key = upper(std::string(trim(item.substr(0, eq))));
    std::string_view value = trim(item.substr(eq + 1));
    const std::string_view suffix = ",sector=";
    size_t at = value.rfind(suffix);
    if (at != std::string_view::npos) {
      std::string number(value.substr(at + suffix.size()));
      char* stop = nullptr;
      unsigned long n = std::strtoul(number.c_str(), &stop, 10);
      if (!number.empty() && *stop == 0 && (n == 512 || n == 1024 || n == 2048 || n == 4096)) {
        entry.target.sector_override = static_cast<uint16_t>(n);
        value = value.substr(0, at);
      }
    }
    entry.target.path = std::string(value);
    if (valid_key(entry.key) && !entry.target.path.empty())
      entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<DeviceMapEntry> current_device_map() {
  const char* env = std::getenv("VQ_DEVICE_MAP");
  std::vector<DeviceMapEntry> entries = env ? parse_device_map(env) : std::vector<DeviceMapEntry>();
  std::u16string setting;
  if (platform::SettingsStore::current_user().get_string(kConfigKey, kDeviceMapValue, &setting) ==
      platform::SettingsStatus::Ok) {
    for (DeviceMapEntry& entry : parse_device_map(text::to_utf8(setting)))
      entries.push_back(std::move(entry));
  }
  return entries;
}

std::string device_key(std::u16string_view windows_path) {
  const std::u16string_view prefix = u"\\\\.\\", other_prefix = u"\\\\?\\";
  if (windows_path.substr(0, prefix.size()) != prefix && windows_path.substr(0, other_prefix.size()) != other_prefix)
    return {};
  std::string rest = upper(text::to_utf8(windows_path.substr(prefix.size())));
  if (rest.size() == 2 && rest[1] == ':' && rest[0] >= 'A' && rest[0] <= 'Z')
    return rest.substr(0, 1);
  return valid_key(rest) && rest.size() > 1 ? rest : std::string();
}

std::vector<std::string> whole_disks() {
  std::vector<std::string> names;
  std::vector<std::pair<unsigned long, std::string>> loops;
  if (DIR* dir = opendir("/sys/block")) {
    while (dirent* e = readdir(dir)) {
      std::string name = e->d_name;
      if (name == "." || name == "..")
        continue;
      struct stat st;
      const std::string folder = "/sys/block/" + name;
      if (stat((folder + "/device").c_str(), &st) == 0) {
        names.push_back(name);
      } else if (name.rfind("loop", 0) == 0 && name.size() > 4 &&
                 stat((folder + "/loop/backing_file").c_str(), &st) == 0) {
        // An attached loop device stands for a disk image.
        loops.emplace_back(std::strtoul(name.c_str() + 4, nullptr, 10), name);
      }
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  std::sort(loops.begin(), loops.end());
  for (auto& loop : loops)
    names.push_back(std::move(loop.second));
  for (std::string& n : names)
    n.insert(0, "/dev/");
  return names;
}

int letter_disk_number(char letter) {
  const char upper_letter = letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
  return upper_letter >= 'A' && upper_letter <= 'Z' ? kLetterDiskBase + (upper_letter - 'A') : -1;
}

std::optional<DeviceTarget> resolve_device(std::u16string_view windows_path) {
  std::string key = device_key(windows_path);
  if (key.empty())
    return std::nullopt;
  const std::vector<DeviceMapEntry> map = current_device_map();
  for (const DeviceMapEntry& e : map) {
    if (e.key == key)
      return e.target;
  }
  if (key.size() == 1) {
    for (const DeviceMapEntry& e : published_drive_letters()) {
      if (e.key == key)
        return e.target;
    }
    return std::nullopt;
  }
  const size_t index = std::strtoul(key.c_str() + 13, nullptr, 10);
  for (const DeviceMapEntry& e : map) {
    if (e.key.size() == 1 && static_cast<size_t>(letter_disk_number(e.key[0])) == index)
      return e.target;
  }
  std::vector<std::string> disks = whole_disks();
  if (index < disks.size())
    return DeviceTarget{disks[index], 0};
  return std::nullopt;
}

}  // namespace vq::device
