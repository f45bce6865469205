#include "platform/version/file_version.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "platform/compiler/container_warnings.h"
#include "platform/folders/folders.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/version/version_note.h"
#include "version_values.h"

namespace vq::platform {
namespace {

const FileVersion kBuilt = {VQ_VERSION_MAJOR, VQ_VERSION_MINOR, VQ_VERSION_PATCH, VQ_VERSION_TWEAK};

TEST(FileVersion, StampedExecutableReportsTheBuildVersion) {
  FileVersion version{};
  ASSERT_EQ(read_own_file_version(&version), FileVersionStatus::Ok);
  EXPECT_EQ(version, kBuilt);
  ASSERT_EQ(read_file_version(join_path(program_folder(), "vq_version_test"), &version), FileVersionStatus::Ok);
  EXPECT_EQ(version, kBuilt);
}

// A minimal ELF64 file: header, one note section holding `notes`.
std::vector<uint8_t> elf_with_notes(const std::vector<uint8_t>& notes) {
  std::vector<uint8_t> file(64, 0);
  auto put = [&](size_t at, uint64_t value, size_t bytes) {
    if (file.size() < at + bytes)
      file.resize(at + bytes);
    for (size_t i = 0; i < bytes; ++i)
      file[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  file[0] = 0x7F, file[1] = 'E', file[2] = 'L', file[3] = 'F', file[4] = 2, file[5] = 1;
  const size_t notes_at = 64, table_at = 64 + notes.size();
  // GCC 12 at -O3 sees std::vector::insert copy past a bound its capacity check rules out.
  VQ_CONTAINER_WARNINGS_OFF
  file.insert(file.end(), notes.begin(), notes.end());
  VQ_CONTAINER_WARNINGS_ON
  file.resize(table_at + 2 * 64);
  put(40, table_at, 8);  // section header table
  put(58, 64, 2);        // entry size
  put(60, 2, 2);         // null section + note section
  put(table_at + 64 + 4, 7, 4);
  put(table_at + 64 + 24, notes_at, 8);
  put(table_at + 64 + 32, notes.size(), 8);
  return file;
}

std::vector<uint8_t> note(uint32_t name_size, const char* name, uint32_t type, std::vector<uint32_t> data) {
  std::vector<uint8_t> out;
  auto word = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i)
      out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  word(name_size);
  word(static_cast<uint32_t>(data.size() * 4));
  word(type);
  for (uint32_t i = 0; i < (name_size + 3) / 4 * 4; ++i)
    out.push_back(i < name_size ? static_cast<uint8_t>(name[i]) : 0);
  for (uint32_t v : data)
    word(v);
  return out;
}

TEST(FileVersion, HandBuiltFiles) {
  std::vector<uint8_t> gnu = note(4, "GNU", 3, {1, 2, 3, 4, 5});
  std::vector<uint8_t> ours = note(8, "Vaultiq", 1, {2, 5, 0, 77});
  std::vector<uint8_t> both = gnu;
  both.insert(both.end(), ours.begin(), ours.end());
  std::vector<uint8_t> huge_name = note(8, "Vaultiq", 1, {2, 5, 0, 77});
  huge_name[0] = 0xF0, huge_name[3] = 0xFF;  // name size near 4 GiB
  std::vector<uint8_t> table_past_end = elf_with_notes(ours);
  table_past_end[40] = 0xFF, table_past_end[47] = 0x7F;
  std::vector<uint8_t> note_past_end = elf_with_notes(ours);
  note_past_end[note_past_end.size() - 64 + 32] = 0xFF;  // the note section's size
  std::vector<uint8_t> no_sections = elf_with_notes({});
  no_sections[58] = no_sections[60] = 0;  // no section table: entry size and count 0

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    FileVersionStatus status;
    FileVersion version;
  };
  const Case cases[] = {
      {"our note after another", elf_with_notes(both), FileVersionStatus::Ok, {2, 5, 0, 77}},
      {"only a foreign note", elf_with_notes(gnu), FileVersionStatus::NoVersion, {}},
      {"wrong type", elf_with_notes(note(8, "Vaultiq", 2, {1, 1, 1, 1})), FileVersionStatus::NoVersion, {}},
      {"short data", elf_with_notes(note(8, "Vaultiq", 1, {1, 1, 1})), FileVersionStatus::Damaged, {}},
      {"name size past the section", elf_with_notes(huge_name), FileVersionStatus::Damaged, {}},
      {"section table past the end", table_past_end, FileVersionStatus::Damaged, {}},
      {"note section past the end", note_past_end, FileVersionStatus::Damaged, {}},
      {"no sections at all", no_sections, FileVersionStatus::NoVersion, {}},
      {"not ELF", {'M', 'Z', 0, 0}, FileVersionStatus::Damaged, {}},
      {"empty", {}, FileVersionStatus::Damaged, {}},
  };
  ScopedTempFolder temp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = temp / "file";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
    FileVersion version{};
    EXPECT_EQ(read_file_version(path, &version), c.status);
    EXPECT_EQ(version, c.version);
  }
  EXPECT_EQ(read_file_version(temp / "missing", nullptr), FileVersionStatus::NoFile);
}

}  // namespace
}  // namespace vq::platform
