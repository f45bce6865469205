// The settings store: typed values under backslash key paths, in place of the
// registry. The product's installer, uninstaller, main program, account
// service and telemetry share it.
//
// Layout. One store per hive, each a folder holding "settings.json" (the
// values) and "settings.lock":
//   current user   <XDG config>/Vaultiq/CurrentUser   (HKEY_CURRENT_USER)
//   local machine  $VQ_MACHINE_SETTINGS_DIR, else /var/lib/vaultiq
//                                                     (HKEY_LOCAL_MACHINE)
// Keys are paths such as "Software\Corvix\Vaultiq\Config"; key and value
// names compare case-insensitively (as the registry does: Unicode's simple
// case folding, platform/text/utf.h's equals_ignore_case) and keep the
// spelling they were first written with. The empty value name is the key's
// default value.
//
// Values are typed: Dword (32 bits), String (UTF-16, stored as UTF-8) and
// Binary (bytes). A read of the wrong type is refused with WrongType, never
// reinterpreted.
//
// Processes and threads. Every call may come from any thread of any process.
// A read parses the current file (written whole, so a reader never sees half
// a change). A change takes an exclusive lock on "settings.lock", reads the
// file, applies the change, writes a temporary file beside it, syncs it and
// renames it over the old one, so concurrent writers never lose each other's
// values. A file that was read and cannot be parsed is damaged: it reads as
// empty, and the next change moves it aside to "settings.json.corrupt" and
// starts the hive afresh. A file that cannot be read at all (no descriptors,
// no permission, a read error, a FIFO or link of that name) is not damage:
// reads and changes report IoError and the file is left alone. Temporary
// files left by writers that were killed are removed by the next change.
//
// Errors are returned as SettingsStatus; nothing throws, whatever the files
// hold.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vq::platform {

enum class SettingType { Dword, String, Binary };

enum class SettingsStatus {
  Ok,
  NotFound,         // no such key or value
  WrongType,        // the value exists with another type
  InvalidArgument,  // empty key path
  IoError,          // folder, lock or file could not be read or written
};

struct SettingValue {
  SettingType type = SettingType::Dword;
  uint32_t dword = 0;
  std::u16string text;
  std::vector<uint8_t> bytes;
};

class SettingsStore {
 public:
  // A store kept in `folder` (created, mode 0700, on the first change).
  explicit SettingsStore(std::string folder);

  // The two hives at their usual folders, read from the environment on each
  // call (cheap; the object holds only the folder).
  static SettingsStore current_user();
  static SettingsStore local_machine();

  const std::string& folder() const { return folder_; }

  [[nodiscard]] SettingsStatus get(std::u16string_view key, std::u16string_view name, SettingValue* out) const;
  [[nodiscard]] SettingsStatus get_dword(std::u16string_view key, std::u16string_view name, uint32_t* out) const;
  [[nodiscard]] SettingsStatus get_string(std::u16string_view key, std::u16string_view name, std::u16string* out) const;
  [[nodiscard]] SettingsStatus get_binary(std::u16string_view key, std::u16string_view name,
                                          std::vector<uint8_t>* out) const;

  [[nodiscard]] SettingsStatus set(std::u16string_view key, std::u16string_view name, const SettingValue& value);
  [[nodiscard]] SettingsStatus set_dword(std::u16string_view key, std::u16string_view name, uint32_t value);
  [[nodiscard]] SettingsStatus set_string(std::u16string_view key, std::u16string_view name, std::u16string_view value);
  [[nodiscard]] SettingsStatus set_binary(std::u16string_view key, std::u16string_view name,
                                          const std::vector<uint8_t>& value);

  // Removes one value; NotFound when it was not there.
  [[nodiscard]] SettingsStatus delete_value(std::u16string_view key, std::u16string_view name);
  // Removes the key with all its values and every key below it.
  [[nodiscard]] SettingsStatus delete_key(std::u16string_view key);

  // Both answer as for an empty hive when the file cannot be read.
  bool key_exists(std::u16string_view key) const;
  // Value names of a key in the order they were first written.
  std::vector<std::u16string> value_names(std::u16string_view key) const;

 private:
  std::string folder_;
};

}  // namespace vq::platform
