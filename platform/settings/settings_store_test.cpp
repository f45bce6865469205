#include "platform/settings/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/wformat.h"

namespace vq::platform {
namespace {

constexpr std::u16string_view kConfig = u"Software\\Corvix\\Vaultiq\\Config";

class SettingsStoreTest : public ::testing::Test {
 protected:
  ScopedTempFolder temp_;
  SettingsStore store_{temp_ / "hive"};
};

TEST_F(SettingsStoreTest, TypedValuesRoundTripAndWrongTypesAreRefused) {
  ASSERT_EQ(store_.set_dword(kConfig, u"lang", 2), SettingsStatus::Ok);
  ASSERT_EQ(store_.set_string(kConfig, u"appChannel", u"web\u4E2D\xD800x"), SettingsStatus::Ok);
  ASSERT_EQ(store_.set_binary(kConfig, u"blob", {0x00, 0xFF, 0x10}), SettingsStatus::Ok);
  ASSERT_EQ(store_.set_string(kConfig, u"", u"default"), SettingsStatus::Ok);

  uint32_t dword = 7;
  std::u16string text;
  std::vector<uint8_t> bytes;
  EXPECT_EQ(store_.get_dword(kConfig, u"lang", &dword), SettingsStatus::Ok);
  EXPECT_EQ(dword, 2u);
  EXPECT_EQ(store_.get_string(kConfig, u"appChannel", &text), SettingsStatus::Ok);
  EXPECT_EQ(text, u"web\u4E2D\xD800x");  // a lone surrogate survives
  EXPECT_EQ(store_.get_binary(kConfig, u"blob", &bytes), SettingsStatus::Ok);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x00, 0xFF, 0x10}));
  EXPECT_EQ(store_.get_string(kConfig, u"", &text), SettingsStatus::Ok);
  EXPECT_EQ(text, u"default");

  dword = 7;
  EXPECT_EQ(store_.get_dword(kConfig, u"appChannel", &dword), SettingsStatus::WrongType);
  EXPECT_EQ(store_.get_dword(kConfig, u"blob", &dword), SettingsStatus::WrongType);
  EXPECT_EQ(dword, 7u);  // untouched on failure
  EXPECT_EQ(store_.get_string(kConfig, u"lang", &text), SettingsStatus::WrongType);
  EXPECT_EQ(store_.get_dword(kConfig, u"missing", &dword), SettingsStatus::NotFound);
  EXPECT_EQ(store_.get_dword(u"Software\\Other", u"lang", &dword), SettingsStatus::NotFound);
  EXPECT_EQ(store_.get_dword(u"", u"lang", &dword), SettingsStatus::InvalidArgument);
}

TEST_F(SettingsStoreTest, NamesCompareWithoutCaseAndKeyPathsAreNormalised) {
  ASSERT_EQ(store_.set_dword(kConfig, u"Clicked", 1), SettingsStatus::Ok);
  ASSERT_EQ(store_.set_dword(u"\\SOFTWARE\\corvix\\\\Vaultiq\\Config\\", u"CLICKED", 5), SettingsStatus::Ok);
  uint32_t value = 0;
  EXPECT_EQ(store_.get_dword(kConfig, u"clicked", &value), SettingsStatus::Ok);
  EXPECT_EQ(value, 5u);
  // One value, spelt as first written.
  EXPECT_EQ(store_.value_names(kConfig), std::vector<std::u16string>{u"Clicked"});
  EXPECT_TRUE(store_.key_exists(u"software\\CORVIX"));
  EXPECT_FALSE(store_.key_exists(u"Software\\Corv"));
}

// Names fold case as a registry's do, across scripts: a value set under one
// spelling is read and deleted under another, and a key is found under one.
TEST_F(SettingsStoreTest, NamesFoldCaseAcrossScripts) {
  struct Case {
    const char* name;
    std::u16string_view written, asked;
    bool same;
  };
  const Case cases[] = {
      {"ascii", u"Clicked", u"cLICKED", true},
      {"latin-1", u"ÄRGER", u"ärger", true},
      {"greek with tonos", u"Όνομα", u"όνομα", true},
      {"greek with tonos and dialytika", u"ΆΈΉΊΌΎΏΪΫ", u"άέήίόύώϊϋ", true},
      {"final sigma", u"ΛΈΞΙΣ", u"λέξις", true},
      {"sigma against final sigma", u"σς", u"ςσ", true},
      {"cyrillic", u"Ёлка", u"ёЛКА", true},
      {"cyrillic extended", u"Ґрунт", u"ґрунт", true},
      {"cyrillic, U+0460 up", u"\u0460\u0462\u048A\u04C0\u0500\u052E", u"\u0461\u0463\u048B\u04CF\u0501\u052F", true},
      {"supplementary plane", u"\U00010400", u"\U00010428", true},
      {"kelvin sign", u"\u212Aelvin", u"kelvin", true},
      {"dotless i is not I", u"ıd", u"ID", false},
      {"other letters", u"Όνομα", u"Ονομα", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string key = std::u16string(kConfig) + u"\\" + std::u16string(c.written);
    ASSERT_EQ(store_.set_dword(kConfig, c.written, 1), SettingsStatus::Ok);
    ASSERT_EQ(store_.set_dword(key, u"v", 2), SettingsStatus::Ok);
    uint32_t value = 0;
    const SettingsStatus expected = c.same ? SettingsStatus::Ok : SettingsStatus::NotFound;
    EXPECT_EQ(store_.get_dword(kConfig, c.asked, &value), expected);
    EXPECT_EQ(store_.key_exists(std::u16string(kConfig) + u"\\" + std::u16string(c.asked)), c.same);
    EXPECT_EQ(store_.delete_value(kConfig, c.asked), expected);
    EXPECT_EQ(store_.get_dword(kConfig, c.written, &value), c.same ? SettingsStatus::NotFound : SettingsStatus::Ok);
    ASSERT_EQ(store_.delete_value(kConfig, c.written), c.same ? SettingsStatus::NotFound : SettingsStatus::Ok);
    ASSERT_EQ(store_.delete_key(key), SettingsStatus::Ok);
  }
  EXPECT_EQ(store_.value_names(kConfig), std::vector<std::u16string>{});
}

TEST_F(SettingsStoreTest, DeleteValueAndKeyWithItsSubkeys) {
  EXPECT_EQ(store_.set_dword(kConfig, u"a", 1), vq::platform::SettingsStatus::Ok);
  EXPECT_EQ(store_.set_dword(kConfig, u"b", 2), vq::platform::SettingsStatus::Ok);
  EXPECT_EQ(store_.set_dword(u"Software\\Corvix\\Vaultiq\\Config\\Sub", u"c", 3), vq::platform::SettingsStatus::Ok);
  EXPECT_EQ(store_.set_dword(u"Software\\Corvix\\Vaultiq\\Config2", u"d", 4), vq::platform::SettingsStatus::Ok);

  EXPECT_EQ(store_.delete_value(kConfig, u"A"), SettingsStatus::Ok);
  EXPECT_EQ(store_.delete_value(kConfig, u"a"), SettingsStatus::NotFound);
  EXPECT_EQ(store_.value_names(kConfig), std::vector<std::u16string>{u"b"});

  EXPECT_EQ(store_.delete_key(kConfig), SettingsStatus::Ok);
  EXPECT_FALSE(store_.key_exists(kConfig));
  EXPECT_FALSE(store_.key_exists(u"Software\\Corvix\\Vaultiq\\Config\\Sub"));
  EXPECT_TRUE(store_.key_exists(u"Software\\Corvix\\Vaultiq\\Config2"));
  EXPECT_EQ(store_.delete_key(kConfig), SettingsStatus::NotFound);
}

TEST_F(SettingsStoreTest, FolderIsPrivateAndAMissingHiveReadsAsNotFound) {
  uint32_t value = 0;
  EXPECT_EQ(store_.get_dword(kConfig, u"lang", &value), SettingsStatus::NotFound);
  ASSERT_EQ(store_.set_dword(kConfig, u"lang", 1), SettingsStatus::Ok);
  struct stat st {};
  ASSERT_EQ(stat(store_.folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SettingsStoreTest, DamagedFileIsSetAsideByTheNextChange) {
  ASSERT_EQ(store_.set_dword(kConfig, u"lang", 1), SettingsStatus::Ok);
  std::ofstream(store_.folder() + "/settings.json", std::ios::trunc) << "{\"keys\": [ {";
  uint32_t value = 0;
  EXPECT_EQ(store_.get_dword(kConfig, u"lang", &value), SettingsStatus::NotFound);
  ASSERT_EQ(store_.set_dword(kConfig, u"clicked", 1), SettingsStatus::Ok);
  EXPECT_EQ(store_.get_dword(kConfig, u"clicked", &value), SettingsStatus::Ok);
  struct stat st {};
  EXPECT_EQ(stat((store_.folder() + "/settings.json.corrupt").c_str(), &st), 0);
}

void write_values(SettingsStore store, const char* prefix, int count) {
  for (int i = 0; i < count; ++i)
    EXPECT_EQ(store.set_dword(kConfig, text::wformat(u"%S%d", prefix, i), static_cast<uint32_t>(i)),
              vq::platform::SettingsStatus::Ok);
}

TEST_F(SettingsStoreTest, ConcurrentWritersInThreadsAndProcessesLoseNothing) {
  constexpr int kPerWriter = 15;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    write_values(store_, "proc", kPerWriter);
    _exit(0);
  }
  std::vector<std::thread> threads;
  for (const char* prefix : {"t1_", "t2_", "t3_"})
    threads.emplace_back(write_values, store_, prefix, kPerWriter);
  for (std::thread& t : threads)
    t.join();
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(store_.value_names(kConfig).size(), 4u * kPerWriter);
  uint32_t value = 0;
  EXPECT_EQ(store_.get_dword(kConfig, u"proc14", &value), SettingsStatus::Ok);
  EXPECT_EQ(value, 14u);
}

TEST(SettingsHives, FoldersFollowTheEnvironment) {
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(SettingsStore::current_user().folder(), "/cfg/Vaultiq/CurrentUser");
  setenv("VQ_MACHINE_SETTINGS_DIR", "/opt/machine", 1);
  EXPECT_EQ(SettingsStore::local_machine().folder(), "/opt/machine");
  unsetenv("VQ_MACHINE_SETTINGS_DIR");
  EXPECT_EQ(SettingsStore::local_machine().folder(), "/var/lib/vaultiq");
}

}  // namespace
}  // namespace vq::platform
