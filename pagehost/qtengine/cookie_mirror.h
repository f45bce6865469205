// The engine's cookie commands on a profile's cookie store. The store only
// reports changes, so reads are answered from a mirror kept from its added
// and removed signals (and from the engine's own writes at once, so a read
// right after a write or a delete sees it).
//
// Thread: the engine's.
#pragma once

#include <QList>
#include <QNetworkCookie>
#include <QObject>
#include <QUrl>
#include <string>

class QWebEngineCookieStore;

class CookieMirror final : public QObject {
 public:
  explicit CookieMirror(QWebEngineCookieStore* store);

  // A cookie for `address`; its attributes (path, expiry, flags) are those
  // of `cookie`. An empty domain, or the address's own host, makes a
  // host-only cookie.
  void Set(const QUrl& address, QNetworkCookie cookie);
  // Every cookie named `name` that `address` would be sent.
  void Delete(const QUrl& address, const QByteArray& name);
  // The cookie-set text (UTF-8) of the cookies `address` would be sent,
  // only those named `name` when it is not empty.
  std::string Text(const QUrl& address, const QByteArray& name) const;

  // Whether `address` would be sent `cookie`: host, path, scheme and expiry.
  static bool Matches(const QNetworkCookie& cookie, const QUrl& address);

 private:
  void Added(const QNetworkCookie& cookie);
  void Removed(const QNetworkCookie& cookie);

  QWebEngineCookieStore* const store_;
  QList<QNetworkCookie> cookies_;
};
