// The engine's cookie commands on a profile's cookie store. The store only
// reports changes, and only later, so reads are answered from a mirror kept
// from its added and removed notices and from the engine's own writes at
// once (a read right after a write or a delete sees it).
//
// The store's notices of the engine's own writes trail them: the notice
// that a cookie set here was added can arrive after a later Set or Delete
// here has replaced or removed it. The mirror remembers each write until its
// notice arrives and drops the notice of one that a later write undid, so a
// read never shows what a later write or delete undid, whatever the order.
// A page's cookie with the same name and value is taken once that write's
// own notice has come.
//
// A page's own writes (a response's Set-Cookie) reach the mirror only by
// their notices, which may still be on their way when a read comes: the
// page's script, and the read it leads to, can be faster. A read is
// therefore answered once the store has noticed a mark written after it
// came; the store notices in the order it changes, so by then every change
// made before the read has been noticed. Marks are kept out of every read
// and removed again.
//
// The store never signals the cookies it loads from an earlier run, so the
// mirror starts from those read off the profile's file (stored_cookies.h).
//
// The store writes its file in batches tens of seconds apart; a sign-in must
// not wait for the next batch, nor for the engine's end. So a second after a
// notice of a cookie added or removed (marks aside), the mirror commits, one
// commit for every notice of that second.
//
// Thread: the engine's.
#pragma once

#include <QList>
#include <QNetworkCookie>
#include <QObject>
#include <QUrl>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

class QWebEngineCookieStore;

class CookieMirror final : public QObject {
 public:
  // The store's commands. They take effect later; their notices come back
  // through StoreAdded and StoreRemoved.
  struct Store {
    std::function<void(const QNetworkCookie& cookie, const QUrl& origin)> set;
    // Removes every cookie named as `cookie` that `origin` would be sent.
    std::function<void(const QNetworkCookie& cookie, const QUrl& origin)> remove;
    // Runs `work` on the engine's thread `delay` from now, unless the
    // mirror has gone; none: nothing is committed on its own.
    std::function<void(std::chrono::milliseconds delay, std::function<void()> work)> later;
  };

  // How long after a change the store is asked to write it.
  static constexpr std::chrono::milliseconds kCommitDelay{1000};

  // Follows a profile's store, starting from `stored`, the cookies it
  // held on disk before it signalled anything.
  CookieMirror(QWebEngineCookieStore* store, QList<QNetworkCookie> stored);
  explicit CookieMirror(Store store, QList<QNetworkCookie> stored = {});

  // A cookie for `address`; its attributes (path, expiry, flags) are those
  // of `cookie`. An empty domain, or the address's own host, makes a
  // host-only cookie; an expired one only removes.
  void Set(const QUrl& address, QNetworkCookie cookie);
  // Every cookie named `name` that `address` would be sent.
  void Delete(const QUrl& address, const QByteArray& name);
  // The cookie-set text (UTF-8) of the cookies `address` would be sent,
  // only those named `name` when it is not empty.
  std::string Text(const QUrl& address, const QByteArray& name) const;

  // Runs `answer` once the store has noticed every change it made before
  // now (see above); at once while no page has been made, since then no
  // change can be on its way (and the engine starts its store only for
  // a page, so no mark would be noticed).
  void WhenCaughtUp(std::function<void()> answer);
  // A page has been made: from now on reads wait for their marks.
  void PagesStarted() { pages_started_ = true; }

  // Asks the store to write every change it holds to disk now rather than
  // in its next batch (tens of seconds away): a delete is written at once,
  // and with it everything before it. The writing itself happens later, on
  // the engine's own thread; the engine's teardown waits for it.
  void Commit();

  // The address and name of the marks.
  static const QUrl& MarkAddress();
  static const QByteArray& MarkName();

  // Whether `address` would be sent `cookie`: host, path, scheme and expiry.
  static bool Matches(const QNetworkCookie& cookie, const QUrl& address);

  // The store's notices, in the store's order.
  void StoreAdded(const QNetworkCookie& cookie);
  void StoreRemoved(const QNetworkCookie& cookie);

 private:
  // A Set whose added notice has not arrived yet; `undone` once a later Set
  // or Delete here replaced or removed it.
  struct Unconfirmed {
    QNetworkCookie cookie;
    bool undone = false;
  };

  // A read waiting for the notice of mark `mark`.
  struct Waiting {
    uint64_t mark;
    std::function<void()> answer;
  };

  void Forget(const QNetworkCookie& cookie);
  // A cookie was added or removed: a commit follows shortly.
  void CommitSoon();
  static bool IsMark(const QNetworkCookie& cookie);
  // Whether `cookie` is one of the marks; the reads it releases are answered.
  bool TakeMark(const QNetworkCookie& cookie);

  Store store_;
  QList<QNetworkCookie> cookies_;
  std::deque<Unconfirmed> unconfirmed_;
  std::deque<Waiting> waiting_;
  uint64_t next_mark_ = 1;
  bool pages_started_ = false;
  bool commit_due_ = false;
};
