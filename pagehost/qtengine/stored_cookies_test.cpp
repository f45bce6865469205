// The stored cookies read off a cookie file in the engine's own layout,
// made here row by row.
#include "pagehost/qtengine/stored_cookies.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <QDateTime>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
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
    return file;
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

  struct Case {
    const char* name;
    std::string content;  // the file's bytes; empty: no file
    bool problem;
  };
  const Case cases[] = {
      {"no file: a first run", "", false},
      {"not a database", std::string(4096, 'x'), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = folder_.path() + "/Other";
    std::filesystem::remove(file);
    if (!c.content.empty())
      std::ofstream(file, std::ios::binary) << c.content;
    const StoredCookies stored = ReadStoredCookies(QString::fromStdString(file));
    EXPECT_TRUE(stored.cookies.isEmpty());
    EXPECT_EQ(!stored.problem.empty(), c.problem) << vq::text::to_utf8(stored.problem);
  }

  const std::string other_layout = folder_.path() + "/Layout";
  SQLite::Database(other_layout, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
      .exec("CREATE TABLE cookies(host TEXT, name TEXT, value TEXT)");
  const StoredCookies stored = ReadStoredCookies(QString::fromStdString(other_layout));
  EXPECT_TRUE(stored.cookies.isEmpty());
  EXPECT_NE(vq::text::to_utf8(stored.problem).find("cannot be read"), std::string::npos);
}

}  // namespace
