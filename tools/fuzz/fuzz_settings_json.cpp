// A hive's settings file as the store loads it, from a file in a scratch
// folder. A file that loads is saved and loaded again: it must come back as
// it was read, the values that reads cannot reach included, so a change to
// one value never costs another (the store saves after every change).

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/settings/settings_file.h"

namespace {

namespace sf = vq::platform::settings_file;

bool same(const vq::platform::SettingValue& a, const vq::platform::SettingValue& b) {
  return a.type == b.type && a.dword == b.dword && a.text == b.text && a.bytes == b.bytes;
}

bool same(const sf::Hive& a, const sf::Hive& b) {
  if (a.size() != b.size())
    return false;
  for (size_t k = 0; k < a.size(); ++k) {
    const sf::StoredKey& x = a[k];
    const sf::StoredKey& y = b[k];
    if (x.path != y.path || x.values.size() != y.values.size() || x.unreadable.size() != y.unreadable.size())
      return false;
    for (size_t v = 0; v < x.values.size(); ++v) {
      if (x.values[v].name != y.values[v].name || !same(x.values[v].value, y.values[v].value))
        return false;
    }
    for (size_t v = 0; v < x.unreadable.size(); ++v) {
      if (x.unreadable[v].name != y.unreadable[v].name || x.unreadable[v].json != y.unreadable[v].json)
        return false;
    }
  }
  return true;
}

// The scratch folder, in memory where there is a memory file system (a
// save syncs its file), removed with its file when the run ends.
struct Scratch {
  Scratch() {
    folder = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/fuzz-settings-XXXXXX");
    if (!mkdtemp(folder.data()))
      abort();
    file = folder + "/settings.json";
  }
  ~Scratch() {
    unlink(file.c_str());
    rmdir(folder.c_str());
  }
  std::string folder;
  std::string file;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Scratch scratch;
  const std::string& file = scratch.file;
  FILE* out = std::fopen(file.c_str(), "wb");
  if (!out || std::fwrite(data, 1, size, out) != size || std::fclose(out) != 0)
    abort();
  sf::Hive first;
  const sf::LoadResult result = sf::load(file, &first);
  if (result == sf::LoadResult::Corrupt) {
    if (!first.empty())
      abort();
    return 0;
  }
  if (result != sf::LoadResult::Ok)
    abort();
  sf::Hive again;
  if (!sf::save(file, first) || sf::load(file, &again) != sf::LoadResult::Ok || !same(first, again))
    abort();
  return 0;
}
