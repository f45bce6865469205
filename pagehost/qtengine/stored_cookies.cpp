#include "pagehost/qtengine/stored_cookies.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

#include <QDateTime>
#include <QFileInfo>

#include "platform/text/utf.h"

namespace {

// The engine counts time in microseconds since 1601-01-01 UTC.
constexpr int64_t kMicrosecondsFrom1601To1970 = 11'644'473'600'000'000;
// A cookie's name and value together: the engine refuses longer ones.
constexpr int kMostCookieBytes = 4096;

}  // namespace

StoredCookies ReadStoredCookies(const QString& database) {
  StoredCookies stored;
  if (!QFileInfo::exists(database))
    return stored;
  size_t unreadable = 0;
  try {
    SQLite::Database db(database.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement query(db,
                            "SELECT host_key, name, value, path, expires_utc, is_secure, is_httponly, has_expires, "
                            "length(encrypted_value), top_frame_site_key, is_persistent FROM cookies");
    const QDateTime now = QDateTime::currentDateTimeUtc();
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
  } catch (const SQLite::Exception& e) {
    stored.problem = u"the stored cookies cannot be read: " + vq::text::from_utf8(e.what());
  }
  if (unreadable != 0 && stored.problem.empty())
    stored.problem =
        vq::text::from_utf8("stored cookies whose values are encrypted are not read: " + std::to_string(unreadable));
  return stored;
}
