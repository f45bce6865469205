// What stands in the user's own folders is not always what the program
// wrote: a crash, a full disk, another program or another user may have left
// damaged, half-written or strange files where the settings, the log and the
// recovery history live. None of them may hang, crash or silently disable
// the program, and none may cost a value that was still good.

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "mainapp/foundation/history_db.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/logfile/log_file.h"
#include "platform/settings/settings_store.h"

namespace {

using vq::platform::read_whole_file;
using vq::platform::ScopedTempFolder;
using vq::platform::SettingsStatus;
using vq::platform::SettingsStore;
using vq::platform::utf16le_bytes;

constexpr std::u16string_view kConfig = u"Software\\Corvix\\Vaultiq\\Config";

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

bool IsKind(const std::string& path, mode_t kind) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == kind;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// The places of one case, each in a fresh folder.
struct Place {
  Place() {
    setenv("XDG_DATA_HOME", (temp / "data").c_str(), 1);
    mkdir(hive.c_str(), 0700);
  }

  // A sound history database with one row, closed again.
  void MakeHistory() {
    RecoveryDBAdpter adapter;
    auto history = std::make_shared<DBTRecoveryHistory>();
    ASSERT_TRUE(adapter.RegisterTable(history));
    RecoveryHistoryRecord record;
    record.full_path = u"/dest/old.jpg";
    ASSERT_TRUE(history->InsertHistoryRecords({record}));
  }
  // Overwrites `count` bytes at `offset` of the database with a pattern.
  void Scribble(long offset, size_t count) {
    std::fstream file(history_db, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(offset);
    for (size_t i = 0; i < count; ++i)
      file.put(static_cast<char>(0xA5 ^ i));
  }
  // Runs one statement on the database, as another program would.
  void Exec(const char* sql) {
    SQLite::Database db(history_db, SQLite::OPEN_READWRITE);
    db.exec(sql);
  }
  // Runs `body` in a child process with no more than `descriptors` open
  // descriptors; its exit code.
  static int WithDescriptorLimit(int descriptors, const std::function<int()>& body) {
    pid_t child = fork();
    if (child == 0) {
      rlimit limit{};
      getrlimit(RLIMIT_NOFILE, &limit);
      limit.rlim_cur = static_cast<rlim_t>(descriptors);
      _exit(setrlimit(RLIMIT_NOFILE, &limit) == 0 ? body() : 100);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
  }

  ScopedTempFolder temp;
  std::string hive = temp / "hive";
  std::string settings = hive + "/settings.json";
  SettingsStore store{hive};
  std::string log = temp / "a.log";
  std::string history_db = temp / "data/Vaultiq/Cache/VaultiqMain/RecoveryHistory.db";
  std::string planted;  // the bytes of a damaged file as planted
  std::vector<std::u16string> damage_log;
};

// Settings that could not be read at all: reads and changes say IoError and
// the file stays as it is (never moved aside as damaged).
void ExpectSettingsLeftAlone(Place& p, mode_t kind) {
  uint32_t value = 0;
  EXPECT_EQ(p.store.get_dword(kConfig, u"lang", &value), SettingsStatus::IoError);
  EXPECT_EQ(p.store.set_dword(kConfig, u"lang", 1), SettingsStatus::IoError);
  EXPECT_TRUE(IsKind(p.settings, kind));
  EXPECT_FALSE(Exists(p.settings + ".corrupt"));
}

// A damaged history database is set aside with its bytes, reported, and a
// fresh one takes the recovery's records.
void ExpectFreshHistory(Place& p) {
  RecoveryDBAdpter adapter([&](std::u16string_view line) { p.damage_log.emplace_back(line); });
  ASSERT_TRUE(adapter.IsOpen());
  auto history = std::make_shared<DBTRecoveryHistory>();
  ASSERT_TRUE(adapter.RegisterTable(history));
  RecoveryHistoryRecord record;
  record.full_path = u"/dest/new.jpg";
  EXPECT_TRUE(history->InsertHistoryRecords({record}));
  EXPECT_EQ(history->GetLastHistoryId(), 1);
  EXPECT_EQ(read_whole_file(p.history_db + ".damaged"), p.planted);
  ASSERT_EQ(p.damage_log.size(), 1u);
  EXPECT_NE(p.damage_log[0].find(u"damaged"), std::u16string::npos);
}

// A sound history database with one row, then `damage` done to it.
std::function<void(Place&)> DamagedHistory(std::function<void(Place&)> damage) {
  return [damage](Place& p) {
    p.MakeHistory();
    damage(p);
    p.planted = read_whole_file(p.history_db);
  };
}

struct Case {
  const char* name;
  std::function<void(Place&)> plant;
  std::function<void(Place&)> check;
};

const Case kCases[] = {
    {"settings nested five thousand deep", [](Place& p) { WriteFile(p.settings, std::string(5000, '[')); },
     [](Place& p) {
       uint32_t value = 0;
       EXPECT_EQ(p.store.get_dword(kConfig, u"lang", &value), SettingsStatus::NotFound);
       EXPECT_FALSE(p.store.key_exists(kConfig));
       ASSERT_EQ(p.store.set_dword(kConfig, u"lang", 2), SettingsStatus::Ok);
       EXPECT_EQ(p.store.get_dword(kConfig, u"lang", &value), SettingsStatus::Ok);
       EXPECT_EQ(value, 2u);
       EXPECT_EQ(read_whole_file(p.settings + ".corrupt"), std::string(5000, '['));
     }},
    {"settings FIFO", [](Place& p) { ASSERT_EQ(mkfifo(p.settings.c_str(), 0600), 0); },
     [](Place& p) { ExpectSettingsLeftAlone(p, S_IFIFO); }},
    {"settings folder", [](Place& p) { ASSERT_EQ(mkdir(p.settings.c_str(), 0700), 0); },
     [](Place& p) { ExpectSettingsLeftAlone(p, S_IFDIR); }},
    {"settings link",
     [](Place& p) {
       SettingsStore elsewhere(p.temp / "elsewhere");
       ASSERT_EQ(elsewhere.set_dword(kConfig, u"lang", 2), SettingsStatus::Ok);
       ASSERT_EQ(symlink((p.temp / "elsewhere/settings.json").c_str(), p.settings.c_str()), 0);
       p.planted = read_whole_file(p.temp / "elsewhere/settings.json");
     },
     [](Place& p) {
       ExpectSettingsLeftAlone(p, S_IFLNK);
       EXPECT_EQ(read_whole_file(p.temp / "elsewhere/settings.json"), p.planted);
     }},
    {"settings with no descriptors left",
     [](Place& p) {
       ASSERT_EQ(p.store.set_dword(kConfig, u"lang", 2), SettingsStatus::Ok);
       p.planted = read_whole_file(p.settings);
     },
     [](Place& p) {
       const int free_fd = dup(0);
       close(free_fd);
       // No descriptor at all: the read fails. One: the lock is taken and
       // the file cannot be opened.
       EXPECT_EQ(Place::WithDescriptorLimit(free_fd,
                                            [&] {
                                              uint32_t value = 0;
                                              return static_cast<int>(p.store.get_dword(kConfig, u"lang", &value));
                                            }),
                 static_cast<int>(SettingsStatus::IoError));
       EXPECT_EQ(Place::WithDescriptorLimit(
                     free_fd + 1, [&] { return static_cast<int>(p.store.set_dword(kConfig, u"clicked", 1)); }),
                 static_cast<int>(SettingsStatus::IoError));
       EXPECT_EQ(read_whole_file(p.settings), p.planted);
       EXPECT_FALSE(Exists(p.settings + ".corrupt"));
       uint32_t value = 0;
       EXPECT_EQ(p.store.get_dword(kConfig, u"lang", &value), SettingsStatus::Ok);
       EXPECT_EQ(value, 2u);
     }},
    {"settings temporaries of killed writers",
     [](Place& p) {
       for (const char* name : {"settings.json.tmp-Ab12Cd.part", "settings.json.tmp-zzzzzz.part"})
         WriteFile(p.hive + "/" + name, "{\"keys\": [");
       WriteFile(p.hive + "/settings.json.backup", "the user's");
       WriteFile(p.hive + "/settings.json.tmp-short.part", "not ours");
     },
     [](Place& p) {
       ASSERT_EQ(p.store.set_dword(kConfig, u"lang", 1), SettingsStatus::Ok);
       EXPECT_FALSE(Exists(p.hive + "/settings.json.tmp-Ab12Cd.part"));
       EXPECT_FALSE(Exists(p.hive + "/settings.json.tmp-zzzzzz.part"));
       EXPECT_EQ(read_whole_file(p.hive + "/settings.json.backup"), "the user's");
       EXPECT_EQ(read_whole_file(p.hive + "/settings.json.tmp-short.part"), "not ours");
     }},
    {"settings value of the wrong type",
     [](Place& p) {
       WriteFile(p.settings, p.planted = R"({"keys": [{"key": "Software\\Corvix\\Vaultiq\\Config", "values": [
           {"name": "oemCodePage", "type": "dword", "data": "850"},
           {"name": "deviceMap", "type": "string", "data": "C=/images/c.img"}]}]})");
     },
     [](Place& p) {
       std::u16string text;
       uint32_t value = 0;
       EXPECT_EQ(p.store.get_string(kConfig, u"deviceMap", &text), SettingsStatus::Ok);
       EXPECT_EQ(text, u"C=/images/c.img");
       EXPECT_EQ(p.store.get_dword(kConfig, u"oemCodePage", &value), SettingsStatus::NotFound);
       EXPECT_EQ(p.store.get_string(kConfig, u"oemCodePage", &text), SettingsStatus::NotFound);
       // A change elsewhere keeps the bad value as it stood; setting it
       // replaces it.
       ASSERT_EQ(p.store.set_dword(kConfig, u"lang", 2), SettingsStatus::Ok);
       EXPECT_FALSE(Exists(p.settings + ".corrupt"));
       EXPECT_NE(read_whole_file(p.settings).find("\"850\""), std::string::npos) << read_whole_file(p.settings);
       ASSERT_EQ(p.store.set_dword(kConfig, u"oemCodePage", 866), SettingsStatus::Ok);
       EXPECT_EQ(read_whole_file(p.settings).find("850"), std::string::npos);
       EXPECT_EQ(p.store.get_dword(kConfig, u"oemCodePage", &value), SettingsStatus::Ok);
       EXPECT_EQ(value, 866u);
     }},
    {"settings value named with bytes that are no UTF-8",
     [](Place& p) {
       WriteFile(p.settings,
                 "{\"keys\": [{\"key\": \"Old\", \"values\": [{\"name\": \"old\xC3\x28\xDB\xD0\", "
                 "\"type\": \"dword\", \"data\": \"850\"}]}]}");
     },
     [](Place& p) {
       // Changes elsewhere write the unreadable value back byte for byte.
       for (const char16_t* name : {u"lang", u"clicked"}) {
         ASSERT_EQ(p.store.set_dword(kConfig, name, 2), SettingsStatus::Ok);
         EXPECT_NE(read_whole_file(p.settings).find("\"old\xC3\x28\xDB\xD0\""), std::string::npos)
             << read_whole_file(p.settings);
       }
     }},
    {"settings names in several cases",
     [](Place& p) {
       WriteFile(p.settings, R"({"keys": [{"key": "Software\\Corvix\\Vaultiq\\Config", "values": [
           {"name": "lang", "type": "dword", "data": 1},
           {"name": "LANG", "type": "dword", "data": 2}]},
         {"key": "SOFTWARE\\corvix\\vaultiq\\config", "values": [
           {"name": "Lang", "type": "dword", "data": 0},
           {"name": "clicked", "type": "dword", "data": 1}]}]})");
     },
     [](Place& p) {
       // One key and one value per name, as in a registry; the first
       // spelling is the one reads find.
       uint32_t value = 0;
       EXPECT_EQ(p.store.get_dword(kConfig, u"LANG", &value), SettingsStatus::Ok);
       EXPECT_EQ(value, 1u);
       EXPECT_EQ(p.store.get_dword(kConfig, u"clicked", &value), SettingsStatus::Ok);
       EXPECT_EQ(p.store.value_names(kConfig), (std::vector<std::u16string>{u"lang", u"clicked"}));
       ASSERT_EQ(p.store.set_string(kConfig, u"appChannel", u"web"), SettingsStatus::Ok);
       EXPECT_NE(read_whole_file(p.settings).find("\"LANG\""), std::string::npos) << "kept until its name changes";
       ASSERT_EQ(p.store.delete_value(kConfig, u"Lang"), SettingsStatus::Ok);
       for (const char16_t* name : {u"lang", u"LANG", u"Lang"}) {
         EXPECT_EQ(p.store.get_dword(kConfig, name, &value), SettingsStatus::NotFound);
       }
       EXPECT_EQ(p.store.delete_value(kConfig, u"lang"), SettingsStatus::NotFound);
       EXPECT_EQ(read_whole_file(p.settings).find("ang\""), std::string::npos) << read_whole_file(p.settings);
       EXPECT_EQ(p.store.get_dword(kConfig, u"clicked", &value), SettingsStatus::Ok);
       EXPECT_FALSE(Exists(p.settings + ".corrupt"));
     }},
    {"log FIFO", [](Place& p) { ASSERT_EQ(mkfifo(p.log.c_str(), 0600), 0); },
     [](Place& p) {
       EXPECT_FALSE(vq::platform::append_log_line(p.log, u"next\r\n"));
       EXPECT_TRUE(IsKind(p.log, S_IFIFO));
     }},
    {"log folder", [](Place& p) { ASSERT_EQ(mkdir(p.log.c_str(), 0700), 0); },
     [](Place& p) { EXPECT_FALSE(vq::platform::append_log_line(p.log, u"next\r\n")); }},
    {"log line cut short", [](Place& p) { WriteFile(p.log, p.planted = "\xFF\xFE" + utf16le_bytes(u"2024 copy fai")); },
     [](Place& p) {
       EXPECT_TRUE(vq::platform::append_log_line(p.log, u"next\r\n"));
       EXPECT_EQ(read_whole_file(p.log), p.planted + utf16le_bytes(u"\r\nnext\r\n"));
     }},
    {"log character cut in half",
     [](Place& p) { WriteFile(p.log, p.planted = "\xFF\xFE" + utf16le_bytes(u"ab") + "c"); },
     [](Place& p) {
       EXPECT_TRUE(vq::platform::append_log_line(p.log, u"next\r\n"));
       EXPECT_EQ(read_whole_file(p.log), p.planted + std::string(1, '\0') + utf16le_bytes(u"\r\nnext\r\n"));
     }},
    {"log mark cut in half", [](Place& p) { WriteFile(p.log, "\xFF"); },
     [](Place& p) {
       EXPECT_TRUE(vq::platform::append_log_line(p.log, u"next\r\n"));
       EXPECT_EQ(read_whole_file(p.log), "\xFF\xFE" + utf16le_bytes(u"next\r\n"));
     }},
    {"history random bytes",
     [](Place& p) {
       std::string bytes;
       for (int i = 0; i < 20000; ++i)
         bytes += static_cast<char>((i * 7919) >> 3);
       std::filesystem::create_directories(p.temp / "data/Vaultiq/Cache/VaultiqMain");
       WriteFile(p.history_db, p.planted = bytes);
     },
     ExpectFreshHistory},
    {"history truncated", DamagedHistory([](Place& p) { std::filesystem::resize_file(p.history_db, 8192); }),
     ExpectFreshHistory},
    {"history broken header", DamagedHistory([](Place& p) { p.Scribble(0, 16); }), ExpectFreshHistory},
    {"history broken schema page", DamagedHistory([](Place& p) { p.Scribble(100, 300); }), ExpectFreshHistory},
    {"history of a format SQLite cannot read", DamagedHistory([](Place& p) { p.Scribble(47, 1); }), ExpectFreshHistory},
    {"history without the version row of its table",
     DamagedHistory([](Place& p) { p.Exec("DELETE FROM TableVersion WHERE tname='RecoveryHistory'"); }),
     ExpectFreshHistory},
    {"history without the version table's own row",
     DamagedHistory([](Place& p) { p.Exec("DELETE FROM TableVersion WHERE tname='TableVersion'"); }),
     ExpectFreshHistory},
    {"history whose version is text",
     DamagedHistory([](Place& p) { p.Exec("UPDATE TableVersion SET ver='one' WHERE tname='RecoveryHistory'"); }),
     ExpectFreshHistory},
    {"history table damaged, found by the insert", DamagedHistory([](Place& p) {
       int root = 0, page_size = 0;
       {
         SQLite::Database db(p.history_db, SQLite::OPEN_READONLY);
         root = db.execAndGet("SELECT rootpage FROM sqlite_master WHERE name='RecoveryHistory'").getInt();
         page_size = db.execAndGet("PRAGMA page_size").getInt();
       }
       p.Scribble(static_cast<long>(root - 1) * page_size, 64);
     }),
     ExpectFreshHistory},
};

TEST(HostileFiles, NeitherHangNorCrashNorCostAGoodValue) {
  // A regression that waits on a FIFO ends the run here instead of hanging.
  alarm(120);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Place place;
    c.plant(place);
    if (!::testing::Test::HasFatalFailure())
      c.check(place);
  }
  alarm(0);
}

}  // namespace
