#include "pagehost/qtengine/stored_cookies.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <QDateTime>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

#include "platform/folders/folders.h"
#include "platform/text/utf.h"
#include "platform/text/wformat.h"

namespace {

// The engine counts time in microseconds since 1601-01-01 UTC.
constexpr int64_t kMicrosecondsFrom1601To1970 = 11'644'473'600'000'000;
// A cookie's name and value together: the engine refuses longer ones.
constexpr int kMostCookieBytes = 4096;

// What SQLite says of a file it cannot make sense of. Anything else (a file
// of another layout, a missing table, no access) may be the engine's own or
// passing, and is left in place.
bool IsDamage(int code) { return code == SQLITE_CORRUPT || code == SQLITE_NOTADB; }
bool IsLocked(int code) { return code == SQLITE_BUSY || code == SQLITE_LOCKED; }

// The first fault SQLite's quick check finds; empty when it finds none.
// Throws what SQLite reports.
std::string QuickCheckFault(SQLite::Database& db) {
  SQLite::Statement check(db, "PRAGMA quick_check(1)");
  if (!check.executeStep())
    return "the quick check answers nothing";
  std::string answer = check.getColumn(0).getString();
  return answer == "ok" ? std::string() : answer;
}

// No table at all: a file made by a run that ended before it stored
// anything (an empty file is such a database too).
bool HasNoTables(SQLite::Database& db) {
  SQLite::Statement query(db, "SELECT 1 FROM sqlite_master LIMIT 1");
  return !query.executeStep();
}

// Adds the cookies the engine will restore to `stored`; returns how many
// were left out for their encrypted values. Throws what SQLite reports.
size_t ReadRows(SQLite::Database& db, StoredCookies& stored) {
  SQLite::Statement query(db,
                          "SELECT host_key, name, value, path, expires_utc, is_secure, is_httponly, has_expires, "
                          "length(encrypted_value), top_frame_site_key, is_persistent FROM cookies");
  const QDateTime now = QDateTime::currentDateTimeUtc();
  size_t unreadable = 0;
  while (query.executeStep()) {
    if (static_cast<size_t>(stored.cookies.size()) >= kMostStoredCookies) {
      stored.problem = u"more cookies than the engine keeps; the rest are not read";
      break;
    }
    if (query.getColumn(10).getInt() == 0)
      continue;  // a session cookie, which the profile drops as it loads
    const std::string name = query.getColumn(1).getString();
    const std::string value = query.getColumn(2).getString();
    if (!query.getColumn(9).getString().empty())
      continue;  // partitioned
    if (value.empty() && query.getColumn(8).getInt64() > 0) {
      ++unreadable;  // only the engine can read an encrypted value
      continue;
    }
    if (name.size() + value.size() > kMostCookieBytes)
      continue;
    QNetworkCookie cookie(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    cookie.setDomain(QString::fromStdString(query.getColumn(0).getString()));
    cookie.setPath(QString::fromStdString(query.getColumn(3).getString()));
    cookie.setSecure(query.getColumn(5).getInt() != 0);
    cookie.setHttpOnly(query.getColumn(6).getInt() != 0);
    if (query.getColumn(7).getInt() != 0) {
      const int64_t since_1970 = query.getColumn(4).getInt64() - kMicrosecondsFrom1601To1970;
      cookie.setExpirationDate(QDateTime::fromMSecsSinceEpoch(since_1970 / 1000, Qt::UTC));
      if (cookie.expirationDate() <= now)
        continue;
    }
    if (cookie.domain().isEmpty() || name.empty())
      continue;
    stored.cookies.push_back(std::move(cookie));
  }
  return unreadable;
}

// Moves a damaged file out of the engine's way, with its journal files (a
// journal left beside a fresh file would be played into it); says what was
// done. Only one damaged copy is kept: the file holds sign-in secrets, and
// the latest copy is the one worth a look.
std::u16string MoveAside(const std::string& path, const std::string& fault) {
  const std::string aside = path + kDamagedCookiesSuffix;
  std::error_code ignored;
  for (const char* journal : {"", "-journal", "-wal", "-shm"})
    std::filesystem::remove(aside + journal, ignored);
  // Should the earlier copy stay, this takes the next free name instead.
  const std::string kept = vq::platform::move_aside(path, kDamagedCookiesSuffix, {"-journal", "-wal", "-shm"});
  if (kept.empty())
    return vq::text::wformat(u"the cookie file %S is damaged (%S) and cannot be moved aside", path, fault);
  return vq::text::wformat(u"the cookie file %S is damaged (%S); moved aside as %S, so the engine starts a fresh one",
                           path, fault, kept);
}

}  // namespace

StoredCookies ReadStoredCookies(const QString& database) {
  StoredCookies stored;
  if (!QFileInfo::exists(database))
    return stored;
  const std::string path = database.toStdString();
  std::string fault;
  size_t unreadable = 0;
  try {
    // Read-write, so that SQLite rolls back the journal a writer killed in
    // mid-transaction left, as the engine's own open will; read-only it
    // refuses such a file. A file nobody has to roll back is not written.
    SQLite::Database db(path, SQLite::OPEN_READWRITE, kStoredCookiesBusyWaitMs);
    // Closed without a checkpoint, a WAL file stays as found: it goes aside
    // with a damaged file, and the engine plays a sound one itself.
    sqlite3_db_config(db.getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    fault = QuickCheckFault(db);
    if (fault.empty() && !HasNoTables(db))
      unreadable = ReadRows(db, stored);
  } catch (const SQLite::Exception& e) {
    const int code = e.getErrorCode() & 0xFF;
    if (IsDamage(code))
      fault = e.what();
    else if (IsLocked(code))
      stored.problem = vq::text::wformat(
          u"the cookie file %S is locked by another process; its cookies are not read (%S)", path, e.what());
    else
      stored.problem = u"the stored cookies cannot be read: " + vq::text::from_utf8(e.what());
  }
  if (!fault.empty()) {
    // Closed by now: SQLite let go of the file before it moves.
    stored.cookies.clear();
    stored.problem = MoveAside(path, fault);
    return stored;
  }
  if (unreadable != 0 && stored.problem.empty())
    stored.problem =
        vq::text::from_utf8("stored cookies whose values are encrypted are not read: " + std::to_string(unreadable));
  return stored;
}
