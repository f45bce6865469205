#include "pagehost/qtengine/cookie_mirror.h"

#include <QDateTime>
#include <QWebEngineCookieStore>

#include "pagehost/cookie_text.h"
#include "platform/text/utf.h"

namespace {

std::u16string Utf16(const QString& text) { return text.toStdU16String(); }
std::u16string Utf16(const QByteArray& bytes) { return QString::fromUtf8(bytes).toStdU16String(); }

bool DomainMatches(const QString& domain, const QString& host) {
  if (domain.startsWith(u'.'))
    return host.compare(domain.mid(1), Qt::CaseInsensitive) == 0 || host.endsWith(domain, Qt::CaseInsensitive);
  return host.compare(domain, Qt::CaseInsensitive) == 0;
}

bool PathMatches(const QString& cookie_path, QString path) {
  if (path.isEmpty())
    path = QStringLiteral("/");
  if (cookie_path.isEmpty() || path == cookie_path)
    return true;
  return path.startsWith(cookie_path) && (cookie_path.endsWith(u'/') || path.at(cookie_path.size()) == u'/');
}

}  // namespace

CookieMirror::CookieMirror(QWebEngineCookieStore* store) : store_(store) {
  connect(store_, &QWebEngineCookieStore::cookieAdded, this, &CookieMirror::Added);
  connect(store_, &QWebEngineCookieStore::cookieRemoved, this, &CookieMirror::Removed);
  store_->loadAllCookies();
}

bool CookieMirror::Matches(const QNetworkCookie& cookie, const QUrl& address) {
  if (!DomainMatches(cookie.domain(), address.host()) || !PathMatches(cookie.path(), address.path()))
    return false;
  if (cookie.isSecure() && address.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) != 0)
    return false;
  return cookie.isSessionCookie() || cookie.expirationDate() > QDateTime::currentDateTimeUtc();
}

void CookieMirror::Set(const QUrl& address, QNetworkCookie cookie) {
  if (cookie.domain().isEmpty() || cookie.domain().compare(address.host(), Qt::CaseInsensitive) == 0)
    cookie.setDomain(QString());
  if (cookie.path().isEmpty())
    cookie.setPath(QStringLiteral("/"));
  const QUrl origin = address.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
  store_->setCookie(cookie, origin);
  if (cookie.domain().isEmpty())
    cookie.setDomain(address.host());
  Added(cookie);
}

void CookieMirror::Delete(const QUrl& address, const QByteArray& name) {
  const QUrl origin = address.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
  const QList<QNetworkCookie> all = cookies_;
  for (const QNetworkCookie& cookie : all) {
    if (cookie.name() != name || !DomainMatches(cookie.domain(), address.host()))
      continue;
    store_->deleteCookie(cookie, origin);
    Removed(cookie);
  }
}

std::string CookieMirror::Text(const QUrl& address, const QByteArray& name) const {
  CookieHelper::CookieSet set;
  for (const QNetworkCookie& cookie : cookies_) {
    if ((!name.isEmpty() && cookie.name() != name) || !Matches(cookie, address))
      continue;
    CookieHelper::CookieItem item;
    item.name = Utf16(cookie.name());
    item.value = Utf16(cookie.value());
    item.domain = Utf16(cookie.domain());
    item.path = Utf16(cookie.path());
    if (!cookie.isSessionCookie())
      item.expires = Utf16(cookie.expirationDate().toUTC().toString(Qt::RFC2822Date));
    item.secure = cookie.isSecure() ? 1 : 0;
    item.httponly = cookie.isHttpOnly() ? 1 : 0;
    set.items.push_back(std::move(item));
  }
  return vq::text::to_utf8(set.Write());
}

void CookieMirror::Added(const QNetworkCookie& cookie) {
  Removed(cookie);
  cookies_.append(cookie);
}

void CookieMirror::Removed(const QNetworkCookie& cookie) {
  cookies_.removeIf([&](const QNetworkCookie& kept) { return kept.hasSameIdentifier(cookie); });
}
