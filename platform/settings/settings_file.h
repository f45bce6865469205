// The settings file of one hive: its in-memory model, loading, the atomic
// save and the writers' lock. Internal to the settings store.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/fd/unique_fd.h"
#include "platform/settings/settings_store.h"

namespace vq::platform::settings_file {

struct StoredValue {
  std::u16string name;
  SettingValue value;
};

// A value of the file that reads cannot reach: one that does not read as its
// type says (a "dword" whose data is text, say), so its user falls back to
// its default alone, or a later one of a name its key already holds in
// another case. It is written back as it stood until its name is set or
// deleted.
struct UnreadableValue {
  std::u16string name;  // empty when even the name is not text
  std::string json;
};

struct StoredKey {
  std::u16string path;
  std::vector<StoredValue> values;
  std::vector<UnreadableValue> unreadable;
};

using Hive = std::vector<StoredKey>;

// Corrupt: the file was read and is not a hive (or is far too large).
// IoError: it could not be read at all (no descriptors, no permission, a
// read error, a link, a FIFO or anything else that is not a regular file);
// such a file says nothing about the values and must be left alone.
enum class LoadResult { Ok, Missing, Corrupt, IoError };

// Never blocks and never throws, whatever stands at `file`.
[[nodiscard]] LoadResult load(const std::string& file, Hive* out);
// Writes a temporary file in the same folder, syncs it and renames it over
// `file`.
[[nodiscard]] bool save(const std::string& file, const Hive& hive);
// Removes the temporary files that writers killed before their rename left
// beside `file`. Only under the writers' lock, where no live writer has one.
void remove_stale_temporaries(const std::string& file);

// Backslash-separated path without empty pieces: "\A\\B\" -> "A\B".
std::u16string normalize_key(std::u16string_view key);
StoredKey* find_key(Hive& hive, std::u16string_view normalized_key);
StoredValue* find_value(StoredKey& key, std::u16string_view name);
// Forgets the unreadable values named `name`, which was set or deleted;
// true when there was one.
bool drop_unreadable(StoredKey& key, std::u16string_view name);
// True when `path` is `key` or lies below it.
bool is_same_or_below(std::u16string_view path, std::u16string_view key);

// An exclusive flock on the hive's lock file, held for the object's life.
class WriterLock {
 public:
  explicit WriterLock(const std::string& lock_file);
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;
  bool locked() const { return fd_.valid(); }

 private:
  UniqueFd fd_;  // closing it releases the flock
};

}  // namespace vq::platform::settings_file
