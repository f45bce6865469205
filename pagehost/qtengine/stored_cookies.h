// The persistent cookies a profile keeps on disk, read before the engine
// opens its cookie store. The store signals only changes, and loading the
// cookies of an earlier run is none, so the cookie mirror would never learn
// of them: it starts from what this reads instead. Read before the profile
// exists, since the engine then holds the file locked for itself.
//
// The file is the engine's SQLite database; the columns read are those the
// engine has kept for years. Anything else (no table, other columns,
// encrypted values, a file that cannot be opened) leaves those cookies out
// and says why in `problem`; a missing file is a first run and no problem.
#pragma once

#include <QList>
#include <QNetworkCookie>
#include <QString>
#include <cstddef>
#include <string>

struct StoredCookies {
  QList<QNetworkCookie> cookies;
  std::u16string problem;  // empty when every cookie was read
};

// More than the engine keeps in all (about 3,300): the rest are not read.
inline constexpr size_t kMostStoredCookies = 10'000;

// `database` is the profile's "Cookies" file. Expired cookies, session
// cookies (the profile does not restore them) and those of a partition (sent
// only inside another site) are left out.
StoredCookies ReadStoredCookies(const QString& database);
