#include "platform/settings/settings_store.h"

#include <cstdio>
#include <cstdlib>

#include "platform/folders/folders.h"
#include "platform/settings/settings_file.h"

namespace vq::platform {

using settings_file::Hive;
using settings_file::LoadResult;
using settings_file::StoredKey;
using settings_file::StoredValue;

namespace {

constexpr const char* kFileName = "settings.json";
constexpr const char* kLockName = "settings.lock";
constexpr const char* kDefaultMachineFolder = "/var/lib/vaultiq";

// Runs one change of `key` under the writers' lock: load, change, save. The
// change gets the hive and the normalised key and returns the status to
// report; the file is written only when it says Ok.
template <typename Change>
SettingsStatus change_hive(const std::string& folder, std::u16string_view key, Change change) {
  const std::u16string path = settings_file::normalize_key(key);
  if (path.empty())
    return SettingsStatus::InvalidArgument;
  if (folder.empty() || !create_folders(folder, 0700))
    return SettingsStatus::IoError;
  settings_file::WriterLock lock(join_path(folder, kLockName));
  if (!lock.locked())
    return SettingsStatus::IoError;
  const std::string file = join_path(folder, kFileName);
  settings_file::remove_stale_temporaries(file);
  Hive hive;
  switch (settings_file::load(file, &hive)) {
    case LoadResult::Ok:
    case LoadResult::Missing: break;
    case LoadResult::IoError: return SettingsStatus::IoError;
    case LoadResult::Corrupt:
      // Keep the damaged file for inspection; start the hive afresh.
      std::rename(file.c_str(), (file + ".corrupt").c_str());
      hive.clear();
      break;
  }
  SettingsStatus status = change(hive, path);
  if (status != SettingsStatus::Ok)
    return status;
  return settings_file::save(file, hive) ? SettingsStatus::Ok : SettingsStatus::IoError;
}

// The current contents of the hive in `folder`; empty when there is none
// or it is damaged. False when the file could not be read.
bool read_hive(const std::string& folder, Hive* hive) {
  hive->clear();
  return folder.empty() || settings_file::load(join_path(folder, kFileName), hive) != LoadResult::IoError;
}

Hive read_hive_or_empty(const std::string& folder) {
  Hive hive;
  read_hive(folder, &hive);
  return hive;
}

SettingValue make_value(SettingType type) {
  SettingValue value;
  value.type = type;
  return value;
}

}  // namespace

SettingsStore::SettingsStore(std::string folder) : folder_(std::move(folder)) {}

SettingsStore SettingsStore::current_user() {
  std::string base = xdg_config_home();
  return SettingsStore(base.empty() ? std::string() : join_path(base, "Vaultiq/CurrentUser"));
}

SettingsStore SettingsStore::local_machine() {
  const char* folder = std::getenv("VQ_MACHINE_SETTINGS_DIR");
  return SettingsStore(folder && *folder == '/' ? folder : kDefaultMachineFolder);
}

SettingsStatus SettingsStore::get(std::u16string_view key, std::u16string_view name, SettingValue* out) const {
  std::u16string path = settings_file::normalize_key(key);
  if (path.empty())
    return SettingsStatus::InvalidArgument;
  Hive hive;
  if (!read_hive(folder_, &hive))
    return SettingsStatus::IoError;
  StoredKey* stored_key = settings_file::find_key(hive, path);
  StoredValue* stored = stored_key ? settings_file::find_value(*stored_key, name) : nullptr;
  if (!stored)
    return SettingsStatus::NotFound;
  if (out)
    *out = std::move(stored->value);
  return SettingsStatus::Ok;
}

namespace {

template <typename T>
SettingsStatus get_typed(const SettingsStore& store, std::u16string_view key, std::u16string_view name,
                         SettingType type, T SettingValue::*field, T* out) {
  SettingValue value;
  SettingsStatus status = store.get(key, name, &value);
  if (status != SettingsStatus::Ok)
    return status;
  if (value.type != type)
    return SettingsStatus::WrongType;
  if (out)
    *out = std::move(value.*field);
  return SettingsStatus::Ok;
}

}  // namespace

SettingsStatus SettingsStore::get_dword(std::u16string_view key, std::u16string_view name, uint32_t* out) const {
  return get_typed(*this, key, name, SettingType::Dword, &SettingValue::dword, out);
}

SettingsStatus SettingsStore::get_string(std::u16string_view key, std::u16string_view name, std::u16string* out) const {
  return get_typed(*this, key, name, SettingType::String, &SettingValue::text, out);
}

SettingsStatus SettingsStore::get_binary(std::u16string_view key, std::u16string_view name,
                                         std::vector<uint8_t>* out) const {
  return get_typed(*this, key, name, SettingType::Binary, &SettingValue::bytes, out);
}

SettingsStatus SettingsStore::set(std::u16string_view key, std::u16string_view name, const SettingValue& value) {
  return change_hive(folder_, key, [&](Hive& hive, const std::u16string& path) {
    StoredKey* stored_key = settings_file::find_key(hive, path);
    if (!stored_key) {
      hive.push_back(StoredKey{path, {}, {}});
      stored_key = &hive.back();
    }
    StoredValue* stored = settings_file::find_value(*stored_key, name);
    if (stored)
      stored->value = value;
    else
      stored_key->values.push_back(StoredValue{std::u16string(name), value});
    settings_file::drop_unreadable(*stored_key, name);
    return SettingsStatus::Ok;
  });
}

SettingsStatus SettingsStore::set_dword(std::u16string_view key, std::u16string_view name, uint32_t value) {
  SettingValue v = make_value(SettingType::Dword);
  v.dword = value;
  return set(key, name, v);
}

SettingsStatus SettingsStore::set_string(std::u16string_view key, std::u16string_view name, std::u16string_view value) {
  SettingValue v = make_value(SettingType::String);
  v.text = value;
  return set(key, name, v);
}

SettingsStatus SettingsStore::set_binary(std::u16string_view key, std::u16string_view name,
                                         const std::vector<uint8_t>& value) {
  SettingValue v = make_value(SettingType::Binary);
  v.bytes = value;
  return set(key, name, v);
}

SettingsStatus SettingsStore::delete_value(std::u16string_view key, std::u16string_view name) {
  return change_hive(folder_, key, [&](Hive& hive, const std::u16string& path) {
    StoredKey* stored_key = settings_file::find_key(hive, path);
    StoredValue* stored = stored_key ? settings_file::find_value(*stored_key, name) : nullptr;
    const bool dropped = stored_key && settings_file::drop_unreadable(*stored_key, name);
    if (!stored)
      return dropped ? SettingsStatus::Ok : SettingsStatus::NotFound;
    stored_key->values.erase(stored_key->values.begin() + (stored - stored_key->values.data()));
    return SettingsStatus::Ok;
  });
}

SettingsStatus SettingsStore::delete_key(std::u16string_view key) {
  return change_hive(folder_, key, [&](Hive& hive, const std::u16string& path) {
    size_t before = hive.size();
    std::erase_if(hive, [&](const StoredKey& k) { return settings_file::is_same_or_below(k.path, path); });
    return hive.size() == before ? SettingsStatus::NotFound : SettingsStatus::Ok;
  });
}

bool SettingsStore::key_exists(std::u16string_view key) const {
  std::u16string path = settings_file::normalize_key(key);
  if (path.empty())
    return false;
  // A key exists as soon as anything is stored at or below it.
  for (const StoredKey& stored : read_hive_or_empty(folder_)) {
    if (settings_file::is_same_or_below(stored.path, path))
      return true;
  }
  return false;
}

std::vector<std::u16string> SettingsStore::value_names(std::u16string_view key) const {
  std::vector<std::u16string> names;
  std::u16string path = settings_file::normalize_key(key);
  if (path.empty())
    return names;
  Hive hive = read_hive_or_empty(folder_);
  if (StoredKey* stored_key = settings_file::find_key(hive, path)) {
    for (const StoredValue& value : stored_key->values)
      names.push_back(value.name);
  }
  return names;
}

}  // namespace vq::platform
