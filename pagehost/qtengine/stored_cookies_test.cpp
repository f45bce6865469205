// The stored cookies read off a cookie file in the engine's own layout,
// made here row by row.
#include "pagehost/qtengine/stored_cookies.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDateTime>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"

namespace {

// The engine's table, as its version 17 writes it.
constexpr char kCookiesTable[] =
    "CREATE TABLE cookies(creation_utc INTEGER NOT NULL,host_key TEXT NOT NULL,top_frame_site_key TEXT NOT "
    "NULL,name TEXT NOT NULL,value TEXT NOT NULL,encrypted_value BLOB NOT NULL,path TEXT NOT NULL,expires_utc "
    "INTEGER NOT NULL,is_secure INTEGER NOT NULL,is_httponly INTEGER NOT NULL,last_access_utc INTEGER NOT "
    "NULL,has_expires INTEGER NOT NULL,is_persistent INTEGER NOT NULL,priority INTEGER NOT NULL,samesite INTEGER "
    "NOT NULL,source_scheme INTEGER NOT NULL,source_port INTEGER NOT NULL,is_same_party INTEGER NOT NULL)";

// Microseconds since 1601, as the engine counts.
int64_t EngineTime(const QDateTime& time) { return time.toMSecsSinceEpoch() * 1000 + 11'644'473'600'000'000; }

struct Row {
  std::string host;
  std::string name;
  std::string value;
  std::string encrypted;
  std::string path = "/";
  int64_t expires = 0;  // engine time; 0 with has_expires 0
  bool secure = false;
  bool http_only = false;
  bool has_expires = true;
  std::string partition;
  bool persistent = true;  // false: a session cookie the engine kept
};

class StoredCookiesTest : public ::testing::Test {
 protected:
  std::string Write(const std::vector<Row>& rows) {
    const std::string file = folder_.path() + "/Cookies";
    WriteTo(file, rows);
    return file;
  }

  static void WriteTo(const std::string& file, const std::vector<Row>& rows) {
    SQLite::Database db(file, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(kCookiesTable);
    for (const Row& row : rows) {
      SQLite::Statement insert(db,
                               "INSERT INTO cookies VALUES(1, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, 1, -1, 1, 80, 0)");
      insert.bind(1, row.host);
      insert.bind(2, row.partition);
      insert.bind(3, row.name);
      insert.bind(4, row.value);
      insert.bind(5, row.encrypted.data(), static_cast<int>(row.encrypted.size()));
      insert.bind(6, row.path);
      insert.bind(7, static_cast<int64_t>(row.expires));
      insert.bind(8, row.secure ? 1 : 0);
      insert.bind(9, row.http_only ? 1 : 0);
      insert.bind(10, row.has_expires ? 1 : 0);
      insert.bind(11, row.persistent ? 1 : 0);
      insert.exec();
    }
  }

  vq::platform::ScopedTempFolder folder_;
};

TEST_F(StoredCookiesTest, EveryCookieAPageWouldStillBeSentIsReadWithItsAttributes) {
  const QDateTime later = QDateTime::currentDateTimeUtc().addDays(1);
  const int64_t tomorrow = EngineTime(later);
  const int64_t yesterday = EngineTime(QDateTime::currentDateTimeUtc().addDays(-1));
  const std::string file = Write({
      {"h.test", "sid", "s-1", "", "/", tomorrow, false, true},
      {".h.test", "lang", "en", "", "/docs", tomorrow, true, false},
      {"h.test", "gone", "x", "", "/", yesterday},
      {"h.test", "framed", "x", "", "/", tomorrow, false, false, true, "https://other.test"},
      // The profile restores no session cookie: it drops this one as it loads.
      {"h.test", "session", "s", "", "/", 0, false, false, false, "", false},
      {"h.test", "long", std::string(5000, 'v'), "", "/", tomorrow},
  });
  const StoredCookies stored = ReadStoredCookies(QString::fromStdString(file));
  EXPECT_EQ(stored.problem, u"");
  ASSERT_EQ(stored.cookies.size(), 2) << "expired, partitioned, session and over-long ones are left out";

  const QNetworkCookie& sid = stored.cookies[0];
  EXPECT_EQ(sid.name(), "sid");
  EXPECT_EQ(sid.value(), "s-1");
  EXPECT_EQ(sid.domain(), "h.test") << "a host-only cookie keeps its host";
  EXPECT_EQ(sid.path(), "/");
  EXPECT_TRUE(sid.isHttpOnly());
  EXPECT_FALSE(sid.isSecure());
  EXPECT_EQ(sid.expirationDate().toMSecsSinceEpoch(), later.toMSecsSinceEpoch());

  const QNetworkCookie& lang = stored.cookies[1];
  EXPECT_EQ(lang.domain(), ".h.test") << "a domain cookie keeps its dot";
  EXPECT_EQ(lang.path(), "/docs");
  EXPECT_TRUE(lang.isSecure());
}

TEST_F(StoredCookiesTest, WhatCannotBeReadIsLeftOutAndSaidWhy) {
  const int64_t tomorrow = EngineTime(QDateTime::currentDateTimeUtc().addDays(1));
  const StoredCookies encrypted = ReadStoredCookies(QString::fromStdString(Write({
      {"h.test", "sid", "", "v10secret", "/", tomorrow},
      {"h.test", "lang", "en", "", "/", tomorrow},
  })));
  ASSERT_EQ(encrypted.cookies.size(), 1);
  EXPECT_EQ(encrypted.cookies[0].name(), "lang");
  EXPECT_EQ(encrypted.problem, u"stored cookies whose values are encrypted are not read: 1");
}

// Makes SQLite's default file layer call `on_wait` the first time a
// connection sleeps for a lock, so a test lets go of a lock exactly while a
// reader waits for it.
class FirstWaitHook {
 public:
  explicit FirstWaitHook(std::function<void()> on_wait) : base_(sqlite3_vfs_find(nullptr)), vfs_(*base_) {
    vfs_.zName = "first-wait-hook";
    vfs_.xSleep = &Sleep;
    on_wait_ = std::move(on_wait);
    hook_ = this;
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~FirstWaitHook() {
    sqlite3_vfs_unregister(&vfs_);
    hook_ = nullptr;
  }
  FirstWaitHook(const FirstWaitHook&) = delete;
  FirstWaitHook& operator=(const FirstWaitHook&) = delete;

 private:
  static int Sleep(sqlite3_vfs*, int microseconds) {
    if (hook_->on_wait_)
      std::exchange(hook_->on_wait_, nullptr)();
    return hook_->base_->xSleep(hook_->base_, microseconds);
  }

  sqlite3_vfs* base_;
  sqlite3_vfs vfs_;
  std::function<void()> on_wait_;
  static inline FirstWaitHook* hook_ = nullptr;
};

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// What a writer killed in mid-transaction leaves: the file with some of the
// transaction's pages already in it, and the journal holding what they
// replaced. Copied while the transaction is open, then put in place.
void LeaveHotJournal(const std::string& file, const char* journal_mode) {
  const auto whole = std::filesystem::file_size(file);
  SQLite::Database writer(file, SQLite::OPEN_READWRITE);
  writer.exec(std::string("PRAGMA journal_mode=") + journal_mode);
  writer.exec("PRAGMA cache_size=10");  // the transaction spills into the file
  writer.exec("BEGIN");
  for (int i = 0; i < 100; ++i)
    writer.exec("INSERT INTO cookies VALUES(1, 'h.test', '', 'unsaved" + std::to_string(i) + "', '" +
                std::string(3000, 'u') + "', '', '/', 0, 0, 0, 1, 0, 1, 1, -1, 1, 80, 0)");
  std::filesystem::copy_file(file, file + ".kept");
  std::filesystem::copy_file(file + "-journal", file + ".kept-journal");
  writer.exec("ROLLBACK");
  std::filesystem::rename(file + ".kept", file);
  std::filesystem::rename(file + ".kept-journal", file + "-journal");
  ASSERT_GT(std::filesystem::file_size(file), whole) << "nothing of the transaction reached the file";
  ASSERT_GT(std::filesystem::file_size(file + "-journal"), 0u);
}

// A page the file counts but nothing uses: SQLite reads every table, and
// only its quick check finds the fault.
void AddUnusedPage(const std::string& file) {
  std::string bytes = vq::platform::read_whole_file(file);
  ASSERT_GT(bytes.size(), 100u);
  const size_t page_size = (static_cast<uint8_t>(bytes[16]) << 8) | static_cast<uint8_t>(bytes[17]);
  const uint32_t pages = static_cast<uint32_t>(bytes.size() / page_size) + 1;
  for (int i = 0; i < 4; ++i)
    bytes[28 + i] = static_cast<char>(pages >> (24 - 8 * i));  // the page count, big-endian
  bytes.append(page_size, '\0');
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Each file as a host finds it at its start: what is read, which files are
// left beside it (a damaged one moved aside with its journals) and what the
// caller is told.
TEST_F(StoredCookiesTest, ACookieFileIsReadAsTheEngineWillFindIt) {
  const int64_t tomorrow = EngineTime(QDateTime::currentDateTimeUtc().addDays(1));
  const std::vector<Row> good = {
      {"h.test", "sid", "s-1", "", "/", tomorrow},
      {"h.test", "temp", "t", "", "/", 0, false, false, false, "", false},
  };
  const auto write_good = [&good](const std::string& file) { WriteTo(file, good); };
  // The engine keeps its journal truncated to nothing between writes.
  const auto empty_journal = [](const std::string& file) { std::ofstream(file + "-journal").flush(); };
  enum class Lock { kNone, kHeld, kLetGoWhileWaited };
  struct Case {
    const char* name;
    std::function<void(const std::string& file)> make;
    std::vector<QByteArray> read;
    std::vector<std::string> left;  // the folder afterwards
    const char* problem;            // a part of it; empty: none
    Lock lock = Lock::kNone;
  };
  const Case cases[] = {
      {"no file: a first run", [](const std::string&) {}, {}, {}, ""},
      {"a whole file: its lasting cookie, not its session one",
       [&](const std::string& file) {
         write_good(file);
         empty_journal(file);
       },
       {"sid"},
       {"Cookies", "Cookies-journal"},
       ""},
      {"an empty file is an empty database: a first run",
       [](const std::string& file) { std::ofstream(file).flush(); },
       {},
       {"Cookies"},
       ""},
      {"cut to 1,000 bytes: malformed, moved aside with its journal",
       [&](const std::string& file) {
         write_good(file);
         empty_journal(file);
         std::filesystem::resize_file(file, 1000);
       },
       {},
       {"Cookies.damaged", "Cookies.damaged-journal"},
       "is damaged (database disk image is malformed); moved aside as "},
      {"overwritten with other bytes: moved aside with its journal and WAL files",
       [&](const std::string& file) {
         write_good(file);
         const auto size = std::filesystem::file_size(file);
         std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(size, '\x5a');
         empty_journal(file);
         std::ofstream(file + "-wal") << "wal";
         std::ofstream(file + "-shm") << "shm";
       },
       {},
       {"Cookies.damaged", "Cookies.damaged-journal", "Cookies.damaged-shm", "Cookies.damaged-wal"},
       "is damaged (file is not a database); moved aside as "},
      {"a page nothing uses: fails the quick check, moved aside",
       [&](const std::string& file) {
         write_good(file);
         AddUnusedPage(file);
       },
       {},
       {"Cookies.damaged"},
       "is never used); moved aside as "},
      {"damaged again: replaces the earlier copy, whose journal goes too",
       [](const std::string& file) {
         std::ofstream(file + ".damaged") << "earlier";
         std::ofstream(file + ".damaged-journal") << "earlier journal";
         std::ofstream(file) << std::string(4096, 'x');
       },
       {},
       {"Cookies.damaged"},
       "is damaged (file is not a database); moved aside as "},
      {"a writer killed in mid-transaction, journal deleted at commit: rolled back",
       [&](const std::string& file) {
         write_good(file);
         LeaveHotJournal(file, "DELETE");
       },
       {"sid"},
       {"Cookies"},
       ""},
      {"a writer killed in mid-transaction, journal truncated at commit: rolled back",
       [&](const std::string& file) {
         write_good(file);
         LeaveHotJournal(file, "TRUNCATE");
       },
       {"sid"},
       {"Cookies"},
       ""},
      {"held locked by another connection all through: unread, left in place",
       write_good,
       {},
       {"Cookies"},
       "is locked by another process; its cookies are not read",
       Lock::kHeld},
      {"held locked by another connection until the reader waits: read",
       write_good,
       {"sid"},
       {"Cookies"},
       "",
       Lock::kLetGoWhileWaited},
      {"a table of another layout: unread, left in place",
       [](const std::string& file) {
         SQLite::Database(file, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
             .exec("CREATE TABLE cookies(host TEXT, name TEXT, value TEXT)");
       },
       {},
       {"Cookies"},
       "the stored cookies cannot be read: no such column"},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = folder_ / ("case" + std::to_string(++number));
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const std::string file = folder + "/Cookies";
    c.make(file);
    const std::string bytes = vq::platform::read_whole_file(file);
    std::optional<SQLite::Database> holder;
    std::optional<FirstWaitHook> hook;
    if (c.lock != Lock::kNone) {
      holder.emplace(file, SQLite::OPEN_READWRITE);
      holder->exec("BEGIN EXCLUSIVE");
    }
    if (c.lock == Lock::kLetGoWhileWaited)
      hook.emplace([&holder] { holder->exec("ROLLBACK"); });

    const StoredCookies stored = ReadStoredCookies(QString::fromStdString(file));
    hook.reset();
    holder.reset();

    std::vector<QByteArray> read;
    for (const QNetworkCookie& cookie : stored.cookies)
      read.push_back(cookie.name());
    EXPECT_EQ(read, c.read);
    EXPECT_EQ(Names(folder), c.left);
    const std::string problem = vq::text::to_utf8(stored.problem);
    if (*c.problem == '\0')
      EXPECT_EQ(problem, "");
    else
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    if (!c.left.empty() && c.left.front() == "Cookies.damaged") {
      EXPECT_NE(problem.find(file + ".damaged"), std::string::npos) << problem;
      EXPECT_TRUE(vq::platform::read_whole_file(file + ".damaged") == bytes) << "the copy is the damaged file";
    }
  }
}

}  // namespace
