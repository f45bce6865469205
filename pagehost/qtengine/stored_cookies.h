// The persistent cookies a profile keeps on disk, read before the engine
// opens its cookie store. The store signals only changes, and loading the
// cookies of an earlier run is none, so the cookie mirror would never learn
// of them: it starts from what this reads instead. Read before the profile
// exists, since the engine then holds the file locked for itself.
//
// The file is the engine's SQLite database; the columns read are those the
// engine has kept for years. What is read is what the engine will restore:
// - a journal a killed writer left is rolled back first, as the engine's own
//   open would, so a half-written file reads as its last whole state;
// - a damaged file (not a database, malformed, failing SQLite's quick check)
//   is moved aside with its journal files to "Cookies.damaged" (replacing an
//   earlier damaged copy), so the engine starts a fresh store it can write
//   instead of one it cannot; none of its cookies are read;
// - a file another process holds locked is waited for briefly, then left
//   alone and unread;
// - anything else (no table, other columns, encrypted values, a file that
//   cannot be opened) leaves those cookies out.
// Each says why in `problem`. A missing file, or an empty database (a run
// killed before it stored anything), is a first run and no problem.
// Main thread, before the profile exists; nothing throws.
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

// How long a file another process holds locked is waited for: an earlier
// host ending on the same cache folder lets go of it within this on an idle
// machine, and the host's start is delayed by no more.
inline constexpr int kStoredCookiesBusyWaitMs = 2000;

// What a damaged file and each of its journal files are renamed with.
inline constexpr char kDamagedCookiesSuffix[] = ".damaged";

// `database` is the profile's "Cookies" file. Expired cookies, session
// cookies (the profile does not restore them) and those of a partition (sent
// only inside another site) are left out.
StoredCookies ReadStoredCookies(const QString& database);
