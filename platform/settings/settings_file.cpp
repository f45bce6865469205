#include "platform/settings/settings_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <json/json.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fd/unique_fd.h"
#include "platform/json/json_text.h"
#include "platform/text/hex_digit.h"
#include "platform/text/utf.h"

namespace vq::platform::settings_file {

namespace {

// Settings are small; a larger file is damaged or not ours.
constexpr off_t kMaxFileBytes = 64 << 20;

// Temporary files are "settings.json.tmp-XXXXXX.part": a name no one else
// would give a file, so stale ones can be removed without a second thought.
constexpr const char* kTempInfix = ".tmp-";
constexpr const char* kTempSuffix = ".part";

const char* type_name(SettingType type) {
  switch (type) {
    case SettingType::Dword: return "dword";
    case SettingType::String: return "string";
    case SettingType::Binary: return "binary";
  }
  return "";
}

std::string to_hex(const std::vector<uint8_t>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

bool from_hex(const std::string& text, std::vector<uint8_t>* out) {
  if (text.size() % 2)
    return false;
  out->clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = text::hex_digit_value(text[i]), lo = text::hex_digit_value(text[i + 1]);
    if (hi < 0 || lo < 0)
      return false;
    out->push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  return true;
}

bool parse_value(const Json::Value& json, StoredValue* out) {
  if (!json.isObject() || !json["name"].isString() || !json["type"].isString())
    return false;
  out->name = text::from_utf8(json["name"].asString());
  const std::string type = json["type"].asString();
  const Json::Value& data = json["data"];
  SettingValue& value = out->value;
  if (type == "dword" && data.isUInt()) {
    value.type = SettingType::Dword;
    value.dword = data.asUInt();
    return true;
  }
  if (type == "string" && data.isString()) {
    value.type = SettingType::String;
    value.text = text::from_utf8(data.asString());
    return true;
  }
  if (type == "binary" && data.isString()) {
    value.type = SettingType::Binary;
    return from_hex(data.asString(), &value.bytes);
  }
  return false;
}

// A value of the file joins its key's values when it reads as its type and
// its name is new to the key; otherwise no read can reach it, and it is kept
// as it stood. One bad value costs that value alone, not the whole file.
void add_value(const Json::Value& value, StoredKey* key) {
  StoredValue parsed;
  if (parse_value(value, &parsed) && !find_value(*key, parsed.name)) {
    key->values.push_back(std::move(parsed));
    return;
  }
  const bool named = value.isObject() && value["name"].isString();
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  // Bytes that are no UTF-8 would otherwise be read as characters they are
  // not and written back changed.
  writer["emitUTF8"] = true;
  key->unreadable.push_back(
      {named ? text::from_utf8(value["name"].asString()) : std::u16string(), Json::writeString(writer, value)});
}

// Whatever jsoncpp refuses or throws for means the file is damaged. Names
// ignore case as a registry's do: keys spelt in other cases are one key,
// and of values spelt so the first is the one reads find.
bool parse_hive(const std::string& text, Hive* out) {
  Json::Value root;
  if (!json::parse_text(text, &root) || !root.isObject() || !root["keys"].isArray())
    return false;
  for (const Json::Value& key : root["keys"]) {
    if (!key.isObject() || !key["key"].isString() || !key["values"].isArray())
      return false;
    const std::u16string path = normalize_key(text::from_utf8(key["key"].asString()));
    StoredKey* stored = find_key(*out, path);
    if (!stored) {
      out->push_back(StoredKey{path, {}, {}});
      stored = &out->back();
    }
    for (const Json::Value& value : key["values"])
      add_value(value, stored);
  }
  return true;
}

std::string serialize(const Hive& hive) {
  Json::Value keys(Json::arrayValue);
  for (const StoredKey& key : hive) {
    Json::Value values(Json::arrayValue);
    for (const StoredValue& stored : key.values) {
      Json::Value value;
      value["name"] = text::to_utf8(stored.name);
      value["type"] = type_name(stored.value.type);
      switch (stored.value.type) {
        case SettingType::Dword: value["data"] = stored.value.dword; break;
        case SettingType::String: value["data"] = text::to_utf8(stored.value.text); break;
        case SettingType::Binary: value["data"] = to_hex(stored.value.bytes); break;
      }
      values.append(value);
    }
    for (const UnreadableValue& kept : key.unreadable) {
      Json::Value value;
      if (json::parse_text(kept.json, &value))
        values.append(value);
    }
    Json::Value entry;
    entry["key"] = text::to_utf8(key.path);
    entry["values"] = values;
    keys.append(entry);
  }
  Json::Value root;
  root["format"] = 1;
  root["keys"] = keys;
  Json::StreamWriterBuilder writer;
  writer["indentation"] = " ";
  writer["emitUTF8"] = true;  // keeps names byte for byte
  return Json::writeString(writer, root) + "\n";
}

bool write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

LoadResult load(const std::string& file, Hive* out) {
  out->clear();
  // O_NONBLOCK: a FIFO of that name must not hang the caller.
  UniqueFd file_fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!file_fd.valid())
    return errno == ENOENT ? LoadResult::Missing : LoadResult::IoError;
  const int fd = file_fd.get();
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    return LoadResult::IoError;
  if (st.st_size > kMaxFileBytes)
    return LoadResult::Corrupt;
  std::string text;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return LoadResult::IoError;
    if (n == 0)
      break;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > static_cast<size_t>(kMaxFileBytes))
      return LoadResult::Corrupt;
  }
  if (!parse_hive(text, out)) {
    out->clear();
    return LoadResult::Corrupt;
  }
  return LoadResult::Ok;
}

bool save(const std::string& file, const Hive& hive) {
  std::string text;
  try {
    text = serialize(hive);
  } catch (const std::exception&) {
    return false;
  }
  std::string temp = file + kTempInfix + "XXXXXX" + kTempSuffix;
  int fd = mkostemps(temp.data(), static_cast<int>(std::strlen(kTempSuffix)), O_CLOEXEC);
  if (fd < 0)
    return false;
  bool ok = write_all(fd, text) && fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(temp.c_str(), file.c_str()) == 0)
    return true;
  ::unlink(temp.c_str());
  return false;
}

void remove_stale_temporaries(const std::string& file) {
  const size_t slash = file.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash);
  const std::string prefix = file.substr(slash + 1) + kTempInfix;
  const size_t name_size = prefix.size() + 6 + std::strlen(kTempSuffix);
  DIR* dir = opendir(folder.c_str());
  if (!dir)
    return;
  while (const dirent* entry = readdir(dir)) {
    std::string_view name(entry->d_name);
    if (name.size() == name_size && name.starts_with(prefix) && name.ends_with(kTempSuffix))
      ::unlinkat(dirfd(dir), entry->d_name, 0);
  }
  closedir(dir);
}

std::u16string normalize_key(std::u16string_view key) {
  std::u16string out;
  size_t pos = 0;
  while (pos <= key.size()) {
    size_t end = key.find(u'\\', pos);
    if (end == std::u16string_view::npos)
      end = key.size();
    if (end > pos) {
      if (!out.empty())
        out += u'\\';
      out += key.substr(pos, end - pos);
    }
    pos = end + 1;
  }
  return out;
}

StoredKey* find_key(Hive& hive, std::u16string_view normalized_key) {
  for (StoredKey& key : hive) {
    if (text::equals_ignore_case(key.path, normalized_key))
      return &key;
  }
  return nullptr;
}

StoredValue* find_value(StoredKey& key, std::u16string_view name) {
  for (StoredValue& value : key.values) {
    if (text::equals_ignore_case(value.name, name))
      return &value;
  }
  return nullptr;
}

bool drop_unreadable(StoredKey& key, std::u16string_view name) {
  return std::erase_if(key.unreadable,
                       [&](const UnreadableValue& v) { return text::equals_ignore_case(v.name, name); }) != 0;
}

bool is_same_or_below(std::u16string_view path, std::u16string_view key) {
  if (path.size() < key.size() || !text::equals_ignore_case(path.substr(0, key.size()), key))
    return false;
  return path.size() == key.size() || path[key.size()] == u'\\';
}

WriterLock::WriterLock(const std::string& lock_file)
    : fd_(::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
  if (!fd_.valid())
    return;
  int rc;
  do {
    rc = flock(fd_.get(), LOCK_EX);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0)
    fd_.reset();
}

}  // namespace vq::platform::settings_file
