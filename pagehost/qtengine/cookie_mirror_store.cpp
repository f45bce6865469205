// The mirror on a profile's cookie store, apart from the mirror itself so
// that its tests need no browser engine.
#include <QWebEngineCookieStore>

#include "pagehost/qtengine/cookie_mirror.h"
#include "pagehost/qtengine/run_from_loop.h"

CookieMirror::CookieMirror(QWebEngineCookieStore* store, QList<QNetworkCookie> stored)
    : CookieMirror(
          Store{[store](const QNetworkCookie& cookie, const QUrl& origin) { store->setCookie(cookie, origin); },
                [store](const QNetworkCookie& cookie, const QUrl& origin) { store->deleteCookie(cookie, origin); }},
          std::move(stored)) {
  store_.later = [this](std::chrono::milliseconds delay, std::function<void()> work) {
    RunFromLoopAfter(this, delay, std::move(work));
  };
  connect(store, &QWebEngineCookieStore::cookieAdded, this, &CookieMirror::StoreAdded);
  connect(store, &QWebEngineCookieStore::cookieRemoved, this, &CookieMirror::StoreRemoved);
  // Loaded now rather than at the first page, though the store signals none
  // of them.
  store->loadAllCookies();
}
