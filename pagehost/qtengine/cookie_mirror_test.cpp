// The cookie mirror against a store that answers only when told: its
// notices are handed in by hand in the orders a real store may send them,
// and what a read shows is checked after every step.
#include "pagehost/qtengine/cookie_mirror.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pagehost/cookie_text.h"
#include "platform/compiler/container_warnings.h"
#include "platform/text/utf.h"

namespace {

struct Command {
  std::string kind;  // "set" or "remove"
  QNetworkCookie cookie;
  QUrl origin;
};

class CookieMirrorTest : public testing::Test {
 protected:
  CookieMirror::Store Recorder() {
    return {[this](const QNetworkCookie& cookie, const QUrl& origin) {
              sent_.push_back({"set", cookie, origin});
            },
            [this](const QNetworkCookie& cookie, const QUrl& origin) {
              sent_.push_back({"remove", cookie, origin});
            }};
  }

  std::vector<Command> sent_;
};

// "name=value" of each cookie a read for `address` shows, in order.
std::string Read(const CookieMirror& mirror, const QUrl& address) {
  CookieHelper::CookieSet set;
  set.Parse(vq::text::from_utf8(mirror.Text(address, {})));
  std::string shown;
  // GCC 12 sees an overlap inside std::string's operator+ that cannot happen.
  VQ_CONTAINER_WARNINGS_OFF
  for (const CookieHelper::CookieItem& item : set.items)
    shown += (shown.empty() ? "" : " ") + vq::text::to_utf8(item.name + u"=" + item.value);
  VQ_CONTAINER_WARNINGS_ON
  return shown;
}

// One cookie as the store reports it: host-only cookies under their host,
// every one with its path.
QNetworkCookie Stored(const char* line, const QUrl& address) {
  QNetworkCookie cookie = QNetworkCookie::parseCookies(line).value(0);
  if (cookie.domain().isEmpty())
    cookie.setDomain(address.host());
  if (cookie.path().isEmpty())
    cookie.setPath(QStringLiteral("/"));
  return cookie;
}

enum class Act { kSet, kDelete, kStoreAdded, kStoreRemoved };

struct Step {
  Act act;
  const char* cookie;  // a cookie line; for a delete, the name
  const char* shown;   // what a read shows afterwards
};

struct Case {
  const char* name;
  const char* address;
  std::vector<Step> steps;
};

TEST_F(CookieMirrorTest, ReadsShowTheLatestWriteWhateverOrderTheStoreNoticesComeIn) {
  constexpr const char* kIp = "http://127.0.0.2:8080/";
  constexpr const char* kPast = "t=2; expires=Thu, 01 Jan 1970 00:00:00 GMT";
  const Case cases[] = {
      {"a write's notice comes after its delete",
       kIp,
       {{Act::kSet, "t=1", "t=1"},
        {Act::kDelete, "t", ""},
        {Act::kStoreAdded, "t=1", ""},
        {Act::kStoreRemoved, "t=1", ""}}},
      {"notices come before the delete",
       kIp,
       {{Act::kSet, "t=1", "t=1"},
        {Act::kStoreAdded, "t=1", "t=1"},
        {Act::kDelete, "t", ""},
        {Act::kStoreRemoved, "t=1", ""}}},
      {"the removed notice overtakes the added one",
       kIp,
       {{Act::kSet, "t=1", "t=1"},
        {Act::kDelete, "t", ""},
        {Act::kStoreRemoved, "t=1", ""},
        {Act::kStoreAdded, "t=1", ""}}},
      {"a page sets the deleted cookie again, same value",
       kIp,
       {{Act::kSet, "t=1", "t=1"},
        {Act::kDelete, "t", ""},
        {Act::kStoreAdded, "t=1", ""},
        {Act::kStoreRemoved, "t=1", ""},
        {Act::kStoreAdded, "t=1", "t=1"}}},
      {"a page sets the deleted cookie again, other value",
       kIp,
       {{Act::kSet, "t=1", "t=1"},
        {Act::kDelete, "t", ""},
        {Act::kStoreAdded, "t=1", ""},
        {Act::kStoreAdded, "t=9", "t=9"}}},
      {"a second write overtakes the first one's notice",
       kIp,
       {{Act::kSet, "t=1", "t=1"},
        {Act::kSet, "t=2", "t=2"},
        {Act::kStoreAdded, "t=1", "t=2"},
        {Act::kStoreRemoved, "t=1", "t=2"},
        {Act::kStoreAdded, "t=2", "t=2"}}},
      {"the same value written twice",
       kIp,
       {{Act::kSet, "t=1", "t=1"},
        {Act::kSet, "t=1", "t=1"},
        {Act::kStoreAdded, "t=1", "t=1"},
        {Act::kStoreRemoved, "t=1", "t=1"},
        {Act::kStoreAdded, "t=1", "t=1"}}},
      {"a write over a page's cookie",
       kIp,
       {{Act::kStoreAdded, "t=p", "t=p"},
        {Act::kSet, "t=2", "t=2"},
        {Act::kStoreRemoved, "t=p", "t=2"},
        {Act::kStoreAdded, "t=2", "t=2"}}},
      {"an expired write removes",
       kIp,
       {{Act::kSet, "t=1", "t=1"},
        {Act::kSet, kPast, ""},
        {Act::kStoreAdded, "t=1", ""},
        {Act::kStoreRemoved, "t=1", ""}}},
      {"a page deletes a confirmed write",
       kIp,
       {{Act::kSet, "t=1", "t=1"}, {Act::kStoreAdded, "t=1", "t=1"}, {Act::kStoreRemoved, "t=1", ""}}},
      {"a delete before the notice of a page's cookie",
       kIp,
       {{Act::kDelete, "t", ""}, {Act::kStoreAdded, "t=p", "t=p"}, {Act::kStoreRemoved, "t=p", ""}}},
      {"a domain cookie is kept as the store keeps it",
       "http://www.example.com/",
       {{Act::kSet, "t=1; domain=Example.com", "t=1"},
        {Act::kDelete, "t", ""},
        {Act::kStoreAdded, "t=1; domain=.example.com", ""},
        {Act::kStoreRemoved, "t=1; domain=.example.com", ""}}},
      {"other cookies stay",
       kIp,
       {{Act::kStoreAdded, "a=1", "a=1"},
        {Act::kSet, "t=1", "a=1 t=1"},
        {Act::kDelete, "t", "a=1"},
        {Act::kStoreAdded, "t=1", "a=1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CookieMirror mirror(Recorder());
    const QUrl address(QString::fromUtf8(c.address));
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + step.cookie);
      switch (step.act) {
        case Act::kSet: mirror.Set(address, QNetworkCookie::parseCookies(step.cookie).value(0)); break;
        case Act::kDelete: mirror.Delete(address, step.cookie); break;
        case Act::kStoreAdded: mirror.StoreAdded(Stored(step.cookie, address)); break;
        case Act::kStoreRemoved: mirror.StoreRemoved(Stored(step.cookie, address)); break;
      }
      EXPECT_EQ(Read(mirror, address), step.shown);
    }
  }
}

TEST_F(CookieMirrorTest, TheStoreIsAskedWithTheAddressOriginAndItsOwnCookieForm) {
  struct Sent {
    const char* name;
    const char* address;
    const char* cookie;  // a cookie line to set, or a name to delete
    const char* kind;    // nothing sent when null
    const char* domain;
    const char* path;
    const char* origin;
  };
  const Sent cases[] = {
      {"a host-only cookie", "http://127.0.0.2:8080/a/b?q=1#f", "t=1", "set", "", "/", "http://127.0.0.2:8080"},
      {"the host named as domain", "http://www.example.com/", "t=1; domain=WWW.example.com; path=/a", "set", "", "/a",
       "http://www.example.com"},
      {"a domain cookie", "http://www.example.com/", "t=1; domain=example.com", "set", ".example.com", "/",
       "http://www.example.com"},
      {"a delete with nothing mirrored", "http://127.0.0.2:8080/a/b?q=1#f", "t", "remove", "", "",
       "http://127.0.0.2:8080"},
      {"a delete for an address without a host", "file:///tmp/a", "t", nullptr, "", "", ""},
  };
  for (const Sent& c : cases) {
    SCOPED_TRACE(c.name);
    sent_.clear();
    CookieMirror mirror(Recorder());
    const QUrl address(QString::fromUtf8(c.address));
    if (c.kind && std::string(c.kind) == "set")
      mirror.Set(address, QNetworkCookie::parseCookies(c.cookie).value(0));
    else
      mirror.Delete(address, c.cookie);
    if (!c.kind) {
      EXPECT_TRUE(sent_.empty());
      continue;
    }
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].kind, c.kind);
    EXPECT_EQ(sent_[0].cookie.name(), "t");
    EXPECT_EQ(sent_[0].cookie.domain().toStdString(), c.domain);
    EXPECT_EQ(sent_[0].cookie.path().toStdString(), c.path);
    EXPECT_EQ(sent_[0].origin.toString().toStdString(), c.origin);
  }
}

// What a read for an address shows of the cookies the store holds: only
// those a request to that address would carry.
TEST_F(CookieMirrorTest, AReadShowsOnlyTheCookiesItsAddressWouldBeSent) {
  struct Case {
    const char* name;
    const char* stored;   // a cookie line as the store reports it
    const char* set_for;  // the address it came with
    const char* address;  // the address read
    bool shown;
  };
  const Case cases[] = {
      {"its own host", "t=1", "http://www.example.com/", "http://www.example.com/a", true},
      {"its own host in capitals", "t=1", "http://www.example.com/", "http://WWW.Example.COM/", true},
      {"a host-only cookie on the parent", "t=1", "http://www.example.com/", "http://example.com/", false},
      {"a host-only cookie on a subdomain", "t=1", "http://www.example.com/", "http://a.www.example.com/", false},
      {"another host", "t=1", "http://127.0.0.2:8080/", "http://127.0.0.3:8080/", false},
      {"a domain cookie on the domain", "t=1; domain=.example.com", "http://www.example.com/", "http://example.com/",
       true},
      {"a domain cookie on a subdomain", "t=1; domain=.example.com", "http://www.example.com/",
       "http://a.b.example.com/", true},
      {"a domain cookie on a host ending alike", "t=1; domain=.example.com", "http://www.example.com/",
       "http://badexample.com/", false},
      {"a domain cookie on a longer host", "t=1; domain=.example.com", "http://www.example.com/",
       "http://example.com.evil.test/", false},
      {"below its path", "t=1; path=/a", "http://h.test/", "http://h.test/a/b", true},
      {"its path itself", "t=1; path=/a", "http://h.test/", "http://h.test/a", true},
      {"a path that only begins alike", "t=1; path=/a", "http://h.test/", "http://h.test/ab", false},
      {"above its path", "t=1; path=/a", "http://h.test/", "http://h.test/", false},
      {"a secure cookie over http", "t=1; secure", "https://h.test/", "http://h.test/", false},
      {"a secure cookie over https", "t=1; secure", "https://h.test/", "https://h.test/", true},
      {"an expired cookie", "t=1; expires=Thu, 01 Jan 1970 00:00:00 GMT", "http://h.test/", "http://h.test/", false},
      {"a cookie of the future", "t=1; expires=Fri, 01 Jan 2100 00:00:00 GMT", "http://h.test/", "http://h.test/",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CookieMirror mirror(Recorder());
    const QNetworkCookie cookie = Stored(c.stored, QUrl(QString::fromUtf8(c.set_for)));
    mirror.StoreAdded(cookie);
    const QUrl address(QString::fromUtf8(c.address));
    EXPECT_EQ(CookieMirror::Matches(cookie, address), c.shown);
    EXPECT_EQ(Read(mirror, address), c.shown ? "t=1" : "");
  }
}

TEST_F(CookieMirrorTest, AReadForANameShowsThatNameOnly) {
  CookieMirror mirror(Recorder());
  const QUrl address(QStringLiteral("http://h.test/"));
  for (const char* line : {"a=1", "b=2", "ab=3"})
    mirror.StoreAdded(Stored(line, address));
  CookieHelper::CookieSet set;
  set.Parse(vq::text::from_utf8(mirror.Text(address, "b")));
  ASSERT_EQ(set.items.size(), 1u);
  EXPECT_EQ(set.items[0].value, u"2");
  EXPECT_EQ(Read(mirror, address), "a=1 b=2 ab=3");
}

// A page's own write reaches the mirror only by its notice; a read that
// came first waits for the store to notice a mark written after it, so it
// shows every write made before it, and never a mark.
TEST_F(CookieMirrorTest, AReadIsAnsweredOnceTheStoreNoticedAMarkWrittenAfterIt) {
  CookieMirror mirror(Recorder());
  mirror.PagesStarted();
  const QUrl site(QStringLiteral("http://h.test/"));
  std::vector<std::string> answers;
  const auto read = [&](const char* name) {
    mirror.WhenCaughtUp([&answers, &mirror, site, name] { answers.push_back(name + (":" + Read(mirror, site))); });
  };
  const auto mark = [&](size_t i) {
    EXPECT_EQ(sent_.at(i).kind, "set");
    EXPECT_EQ(sent_.at(i).origin, CookieMirror::MarkAddress());
    return Stored((CookieMirror::MarkName() + "=" + sent_.at(i).cookie.value()).constData(), sent_.at(i).origin);
  };
  read("first");
  read("second");
  ASSERT_EQ(sent_.size(), 2u) << "one mark a read";
  EXPECT_TRUE(answers.empty()) << "nothing before the store's notices";
  // The page's session cookie was written before either read came.
  mirror.StoreAdded(Stored("sid=s-42", site));
  mirror.StoreAdded(mark(0));
  EXPECT_EQ(answers, std::vector<std::string>{"first:sid=s-42"});
  EXPECT_EQ(sent_.size(), 2u) << "the mark stays while a read waits";
  mirror.StoreRemoved(mark(0));
  mirror.StoreAdded(mark(1));
  EXPECT_EQ(answers, (std::vector<std::string>{"first:sid=s-42", "second:sid=s-42"}));
  ASSERT_EQ(sent_.size(), 3u);
  EXPECT_EQ(sent_[2].kind, "remove") << "the mark goes once no read waits";
  EXPECT_EQ(sent_[2].cookie.name(), CookieMirror::MarkName());
  EXPECT_EQ(sent_[2].origin, CookieMirror::MarkAddress());
  mirror.StoreRemoved(mark(1));
  EXPECT_EQ(Read(mirror, CookieMirror::MarkAddress()), "") << "marks are never shown";
  EXPECT_EQ(Read(mirror, site), "sid=s-42");

  // A later mark's notice answers the earlier reads too.
  answers.clear();
  read("third");
  read("fourth");
  mirror.StoreAdded(mark(4));
  EXPECT_EQ(answers, (std::vector<std::string>{"third:sid=s-42", "fourth:sid=s-42"}));
}

// The store never signals the cookies it loads from an earlier run: the
// mirror starts from those read off its file, shows them from the first
// read on (at once while no page can have written anything), and follows
// the store's changes to them like to any other cookie.
TEST_F(CookieMirrorTest, StoredCookiesAreShownFromTheFirstReadAndFollowTheStoresChanges) {
  const QUrl site(QStringLiteral("http://h.test/"));
  QNetworkCookie sid = Stored("sid=old; expires=Fri, 01 Jan 2100 00:00:00 GMT", site);
  QNetworkCookie wide = Stored("lang=en; expires=Fri, 01 Jan 2100 00:00:00 GMT", site);
  wide.setDomain(QStringLiteral(".h.test"));
  CookieMirror mirror(Recorder(), {sid, wide});
  std::vector<std::string> answers;
  mirror.WhenCaughtUp([&] { answers.push_back(Read(mirror, site)); });
  EXPECT_EQ(answers, std::vector<std::string>{"sid=old lang=en"}) << "answered at once before any page";
  EXPECT_TRUE(sent_.empty()) << "no mark while no page was made";
  EXPECT_EQ(Read(mirror, QUrl(QStringLiteral("http://sub.h.test/"))), "lang=en");

  // A page signs in again: the store replaces the stored cookie.
  mirror.PagesStarted();
  mirror.StoreRemoved(sid);
  mirror.StoreAdded(Stored("sid=new; expires=Fri, 01 Jan 2100 00:00:00 GMT", site));
  EXPECT_EQ(Read(mirror, site), "lang=en sid=new");
  mirror.Delete(site, "lang");
  EXPECT_EQ(Read(mirror, site), "sid=new");
}

// Asking the store to write what it holds deletes a name no cookie has, at
// the marks' address, which no page is ever sent.
TEST_F(CookieMirrorTest, ACommitDeletesNothingAnyPageOrReadHolds) {
  const QUrl site(QStringLiteral("http://h.test/"));
  CookieMirror mirror(Recorder(), {Stored("sid=1; expires=Fri, 01 Jan 2100 00:00:00 GMT", site)});
  mirror.Commit();
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].kind, "remove");
  EXPECT_EQ(sent_[0].origin, CookieMirror::MarkAddress());
  EXPECT_NE(sent_[0].cookie.name(), CookieMirror::MarkName());
  EXPECT_EQ(Read(mirror, site), "sid=1");
}

// Every change the store notices is written a second later, without waiting
// for the store's next batch or the engine's end; the changes of one second
// share one commit, and the marks, which nobody keeps, ask for none.
TEST_F(CookieMirrorTest, ChangesTheStoreNoticedAreCommittedOnceASecondLater) {
  CookieMirror::Store store = Recorder();
  std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> later;
  store.later = [&later](std::chrono::milliseconds delay, std::function<void()> work) {
    later.emplace_back(delay, std::move(work));
  };
  CookieMirror mirror(std::move(store));
  mirror.PagesStarted();
  const QUrl site(QStringLiteral("http://h.test/"));
  const auto commits = [this] {
    return std::count_if(sent_.begin(), sent_.end(), [](const Command& command) {
      return command.kind == "remove" && command.origin == CookieMirror::MarkAddress() &&
             command.cookie.name() != CookieMirror::MarkName();
    });
  };

  mirror.WhenCaughtUp([] {});
  mirror.StoreAdded(Stored((CookieMirror::MarkName() + "=1").constData(), CookieMirror::MarkAddress()));
  EXPECT_TRUE(later.empty()) << "a mark is no change to keep";

  mirror.StoreAdded(Stored("sid=s-1; expires=Fri, 01 Jan 2100 00:00:00 GMT", site));
  mirror.StoreRemoved(Stored("old=1", site));
  mirror.StoreAdded(Stored("jsid=j-1", site));
  ASSERT_EQ(later.size(), 1u) << "one commit for the changes of one second";
  EXPECT_EQ(later[0].first, std::chrono::milliseconds(1000));
  EXPECT_EQ(commits(), 0);
  later[0].second();
  EXPECT_EQ(commits(), 1);

  mirror.StoreRemoved(Stored("jsid=j-1", site));
  ASSERT_EQ(later.size(), 2u) << "a later change asks again";
  later[1].second();
  EXPECT_EQ(commits(), 2);
}

}  // namespace
