#include "setup/installer/setup_test_support.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace setup_testing {

std::string SourceDir() {
  const char* dir = std::getenv("VQ_SOURCE_DIR");
  if (!dir || !*dir) {
    ADD_FAILURE() << "VQ_SOURCE_DIR is not set: ctest sets it to the source tree; set it when running the test "
                     "by hand";
    return {};
  }
  return dir;
}

std::vector<uint8_t> Make7z(const std::vector<FixtureItem>& items, const char* compression) {
  std::vector<uint8_t> buffer(4u << 20);
  size_t used = 0;
  archive* writer = archive_write_new();
  archive_write_set_format_7zip(writer);
  archive_write_set_format_option(writer, "7zip", "compression", compression);
  if (archive_write_open_memory(writer, buffer.data(), buffer.size(), &used) != ARCHIVE_OK)
    throw std::runtime_error(archive_error_string(writer));
  for (const FixtureItem& item : items) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname_utf8(entry, item.name.c_str());
    archive_entry_set_mtime(entry, item.modified, 0);
    switch (item.kind) {
      case FixtureItem::Kind::kFile:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_size(entry, static_cast<la_int64_t>(item.data.size()));
        break;
      case FixtureItem::Kind::kFolder: archive_entry_set_filetype(entry, AE_IFDIR); break;
      case FixtureItem::Kind::kLink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, item.data.c_str());
        break;
    }
    archive_entry_set_perm(entry, item.mode);
    if (archive_write_header(writer, entry) != ARCHIVE_OK)
      throw std::runtime_error(archive_error_string(writer));
    if (item.kind == FixtureItem::Kind::kFile && !item.data.empty())
      archive_write_data(writer, item.data.data(), item.data.size());
    archive_entry_free(entry);
  }
  archive_write_close(writer);
  archive_write_free(writer);
  buffer.resize(used);
  return buffer;
}

std::vector<uint8_t> Damaged(std::vector<uint8_t> archive, const std::string& marker) {
  const auto at = std::search(archive.begin(), archive.end(), marker.begin(), marker.end());
  if (at == archive.end())
    throw std::runtime_error("marker not in the archive");
  *at ^= 0x20;
  return archive;
}

std::map<std::string, std::string> FreshHomeEnvironment(const std::string& home, const std::string& runtime,
                                                        const std::string& machine_settings) {
  return {{"HOME", home},
          {"XDG_CONFIG_HOME", home + "/.config"},
          {"XDG_DATA_HOME", home + "/.local/share"},
          {"XDG_CACHE_HOME", home + "/.cache"},
          {"XDG_RUNTIME_DIR", runtime},
          {"VQ_MACHINE_SETTINGS_DIR", machine_settings},
          {"VQ_WINDOW_BACKEND", "headless"},
          {"DISPLAY", ""}};
}

}  // namespace setup_testing
