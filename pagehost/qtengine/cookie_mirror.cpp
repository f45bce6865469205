#include "pagehost/qtengine/cookie_mirror.h"

#include <QDateTime>
#include <algorithm>
#include <utility>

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

QUrl Origin(const QUrl& address) {
  return address.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

// One cookie of the store: a later one with the same name, domain and path
// but another value is another write.
bool SameCookie(const QNetworkCookie& a, const QNetworkCookie& b) {
  return a.hasSameIdentifier(b) && a.value() == b.value();
}

constexpr size_t kMostUnconfirmed = 256;

}  // namespace

const QUrl& CookieMirror::MarkAddress() {
  // A reserved name: no page is ever sent the marks.
  static const QUrl address(QStringLiteral("http://cookie-mark.pagehost.invalid/"));
  return address;
}

const QByteArray& CookieMirror::MarkName() {
  static const QByteArray name("pagehost-read-mark");
  return name;
}

void CookieMirror::WhenCaughtUp(std::function<void()> answer) {
  if (!pages_started_) {
    answer();
    return;
  }
  const uint64_t mark = next_mark_++;
  waiting_.push_back({mark, std::move(answer)});
  QNetworkCookie cookie(MarkName(), QByteArray::number(static_cast<qulonglong>(mark)));
  cookie.setPath(QStringLiteral("/"));
  store_.set(cookie, MarkAddress());
}

bool CookieMirror::IsMark(const QNetworkCookie& cookie) {
  return cookie.name() == MarkName() && cookie.domain().compare(MarkAddress().host(), Qt::CaseInsensitive) == 0;
}

bool CookieMirror::TakeMark(const QNetworkCookie& cookie) {
  if (!IsMark(cookie))
    return false;
  bool ok = false;
  const uint64_t mark = cookie.value().toULongLong(&ok);
  if (!ok)
    return true;
  // Reads answered here may come back in: they are taken off the list first.
  std::deque<Waiting> released;
  while (!waiting_.empty() && waiting_.front().mark <= mark) {
    released.push_back(std::move(waiting_.front()));
    waiting_.pop_front();
  }
  if (waiting_.empty())
    store_.remove(QNetworkCookie(MarkName()), MarkAddress());
  for (Waiting& read : released)
    read.answer();
  return true;
}

CookieMirror::CookieMirror(Store store, QList<QNetworkCookie> stored)
    : store_(std::move(store)), cookies_(std::move(stored)) {}

void CookieMirror::Commit() {
  // A name no cookie has, at the marks' address: nothing is deleted.
  store_.remove(QNetworkCookie(QByteArrayLiteral("pagehost-commit")), MarkAddress());
}

bool CookieMirror::Matches(const QNetworkCookie& cookie, const QUrl& address) {
  if (!DomainMatches(cookie.domain(), address.host()) || !PathMatches(cookie.path(), address.path()))
    return false;
  if (cookie.isSecure() && address.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) != 0)
    return false;
  return cookie.isSessionCookie() || cookie.expirationDate() > QDateTime::currentDateTimeUtc();
}

void CookieMirror::Set(const QUrl& address, QNetworkCookie cookie) {
  const QString domain = cookie.domain().toLower();
  if (domain.isEmpty() || domain == address.host())
    cookie.setDomain(QString());
  else  // the store keeps a domain cookie under its domain with a leading dot
    cookie.setDomain(domain.startsWith(u'.') ? domain : u'.' + domain);
  if (cookie.path().isEmpty())
    cookie.setPath(QStringLiteral("/"));
  store_.set(cookie, Origin(address));
  if (cookie.domain().isEmpty())
    cookie.setDomain(address.host());
  for (Unconfirmed& write : unconfirmed_) {
    if (write.cookie.hasSameIdentifier(cookie))
      write.undone = true;
  }
  Forget(cookie);
  // The store adds no expired cookie: it only removes the one it replaces.
  if (!cookie.isSessionCookie() && cookie.expirationDate() <= QDateTime::currentDateTimeUtc())
    return;
  cookies_.append(cookie);
  unconfirmed_.push_back({cookie});
  // A cookie the store refuses never gets a notice; the oldest writes are
  // let go long after any notice of theirs could still be on its way.
  if (unconfirmed_.size() > kMostUnconfirmed)
    unconfirmed_.pop_front();
}

void CookieMirror::Delete(const QUrl& address, const QByteArray& name) {
  // Without a host the store would read the address as no filter at all.
  if (address.host().isEmpty())
    return;
  const auto named_here = [&](const QNetworkCookie& cookie) {
    return cookie.name() == name && DomainMatches(cookie.domain(), address.host());
  };
  // Asked even with nothing named so here: the store may hold a page's
  // cookie whose notice is still on its way.
  store_.remove(QNetworkCookie(name), Origin(address));
  cookies_.removeIf(named_here);
  for (Unconfirmed& write : unconfirmed_) {
    if (named_here(write.cookie))
      write.undone = true;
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

void CookieMirror::StoreAdded(const QNetworkCookie& cookie) {
  if (TakeMark(cookie))
    return;
  CommitSoon();
  const auto write = std::find_if(unconfirmed_.begin(), unconfirmed_.end(),
                                  [&](const Unconfirmed& w) { return SameCookie(w.cookie, cookie); });
  if (write != unconfirmed_.end()) {
    const bool undone = write->undone;
    unconfirmed_.erase(write);
    if (undone)
      return;
  }
  Forget(cookie);
  cookies_.append(cookie);
}

void CookieMirror::StoreRemoved(const QNetworkCookie& cookie) {
  if (IsMark(cookie))
    return;
  CommitSoon();
  // The store removed the copy a write here replaces, before the write's
  // own notice: the mirror shows the write already.
  if (std::any_of(unconfirmed_.begin(), unconfirmed_.end(),
                  [&](const Unconfirmed& w) { return !w.undone && SameCookie(w.cookie, cookie); }))
    return;
  // Only that copy: one with another value is a later write here.
  cookies_.removeIf([&](const QNetworkCookie& kept) { return SameCookie(kept, cookie); });
}

void CookieMirror::CommitSoon() {
  if (commit_due_ || !store_.later)
    return;
  commit_due_ = true;
  store_.later(kCommitDelay, [this] {
    commit_due_ = false;
    Commit();
  });
}

void CookieMirror::Forget(const QNetworkCookie& cookie) {
  cookies_.removeIf([&](const QNetworkCookie& kept) { return kept.hasSameIdentifier(cookie); });
}
