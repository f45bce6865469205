// Cookie queries without a host: the answer's lines taken apart, the URLs
// refused, and answers fed to a manager as the host would send them.
#include "loginservice/webview/cookie_query.h"

#include "loginservice/webview/web_view_test_support.h"
#include "pageipc/ipc_catalogue.h"
#include "platform/ipc/named_lock.h"
#include "platform/process/session_id.h"

namespace Webarbor::testing {
namespace {

using pagehost::ipc::IPC_Process_GetCookieEx;
using YY::Base::E_INVALIDARG;
using YY::Base::Threading::AsyncStatus;

struct Expected {
  std::u16string name, value, domain, path, expires;
  bool secure = false;
  bool httponly = false;
};

CookieList Parse(const std::u16string& lines) {
  const Ipc::IpcMessage message = IPC_Process_GetCookieEx::Encode(u"https://a.example/", lines, 1, 1);
  return ParseCookieLines(message, Ipc::IpcReadWideText(Ipc::NextIpcItem(Ipc::ParseIpcMessage(message).arguments)));
}

TEST(CookieLines, EachLineIsOneCookieWithItsAttributes) {
  struct Case {
    const char* name;
    std::u16string lines;
    std::vector<Expected> items;
  };
  const Case cases[] = {
      {"prefix dropped, path and secure", u"Set-Cookie: a=1; path=/; secure", {{u"a", u"1", u"", u"/", u"", true}}},
      {"attribute names are case-sensitive", u"a=1; HttpOnly; Secure; Path=/x", {{u"a", u"1"}}},
      {"empty name", u"=x; path=/", {}},
      {"spaces, tabs, empty lines and two cookies",
       u"cookie[0]:  b = 2 ;domain=\td.example ;expires=Wed, 21 Oct 2026 07:28:00 GMT\n\n\tc=3;httponly\n",
       {{u"b", u"2", u"d.example", u"", u"Wed, 21 Oct 2026 07:28:00 GMT"}, {u"c", u"3", u"", u"", u"", false, true}}},
      {"a line ending in its first colon", u"prefix:\nd=4", {{u"d", u"4"}}},
      {"a colon without a prefix: what follows it", u"e=f:g=h", {{u"g", u"h"}}},
      {"no '=': all name", u"flag", {{u"flag", u""}}},
      {"empty and unknown segments", u"d=4;;=v; ;secure;foo=bar;", {{u"d", u"4", u"", u"", u"", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CookieList items = Parse(c.lines);
    ASSERT_EQ(items.size(), c.items.size());
    for (size_t i = 0; i < items.size(); ++i) {
      const CookieItem& got = items[i];
      const Expected& want = c.items[i];
      EXPECT_EQ(got.name.ToString(), want.name);
      EXPECT_EQ(got.value.ToString(), want.value);
      EXPECT_EQ(got.domain.ToString(), want.domain);
      EXPECT_EQ(got.path.ToString(), want.path);
      EXPECT_EQ(got.expires.ToString(), want.expires);
      EXPECT_EQ(got.secure, want.secure);
      EXPECT_EQ(got.httponly, want.httponly);
    }
  }
}

TEST(CookieLines, ItemsShareTheMessageAndKeepItAlive) {
  CookieList items;
  {
    const Ipc::IpcMessage message = IPC_Process_GetCookieEx::Encode(u"u", u"k=v; path=/p", 1, 1);
    items = ParseCookieLines(message, Ipc::IpcReadWideText(Ipc::NextIpcItem(Ipc::ParseIpcMessage(message).arguments)));
    EXPECT_EQ(items.at(0).holder.GetString(), message.GetString()) << "not copied";
  }
  const CookieItem copy = items.at(0);
  items.clear();
  EXPECT_EQ(copy.value.ToString(), u"v");
  EXPECT_EQ(copy.path.ToString(), u"/p");
}

class CookieQueryTest : public WebViewHostTest {
 protected:
  void SetUp() override {
    WebViewHostTest::SetUp();
    lock_ = vq::platform::NamedLock::try_acquire(MakeSharedName(vq::platform::current_session_id(), u"cq"));
    ASSERT_TRUE(lock_.held());
    auto options = Options(PageHostProgram(), u"cq");
    options->connect_timeout = 0;
    manager_ = Start<RecordingManager>(std::move(options));
  }
  bool Answer(std::u16string url, std::u16string lines) {
    HRESULT result = YY::Base::E_NOTIMPL;
    return manager_->OnIpcMessage(Received(IPC_Process_GetCookieEx::Encode(url, lines, 1, 1)), result) && result == 0;
  }

  vq::platform::NamedLock lock_;
  RefPtr<RecordingManager> manager_;
};

TEST_F(CookieQueryTest, OnlyUrlsWithAPathAreAsked) {
  struct Case {
    const char16_t* url;
    bool asked;
  };
  const Case cases[] = {
      {u"https://a.example", false}, {u"https://a.example/", true}, {u"a.example/x", false},
      {u"https:/a/b", false},        {u"file:///c/d", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vq::text::to_utf8(c.url));
    const RefPtr<CookieOperation> query = manager_->GetCookieEx(c.url);
    EXPECT_EQ(query->GetStatus(), c.asked ? AsyncStatus::Started : AsyncStatus::Error);
    if (!c.asked) {
      EXPECT_EQ(query->GetErrorCode(), E_INVALIDARG);
    }
  }
  const auto first = IPC_Process_GetCookieEx::Values{u"", u"https://a.example/", 1, 1};
  IPC_Process_GetCookieEx::Values sent{};
  ASSERT_FALSE(manager_->sent.empty());
  ASSERT_TRUE(IPC_Process_GetCookieEx::Decode(Ipc::ParseIpcMessage(manager_->sent[0]).arguments, &sent));
  EXPECT_EQ(sent, first);
}

TEST_F(CookieQueryTest, AnswersEndTheirQueryOnceAndOthersAreIgnored) {
  const RefPtr<CookieOperation> query = manager_->GetCookieEx(u"https://a.example/");
  EXPECT_EQ(manager_->GetCookieEx(u"https://a.example/").Get(), query.Get());
  EXPECT_EQ(manager_->sent.size(), 1u);
  EXPECT_TRUE(Answer(u"https://other.example/", u"x=1")) << "handled, but nobody asked";
  EXPECT_EQ(query->GetStatus(), AsyncStatus::Started);
  EXPECT_TRUE(Answer(u"https://a.example/", u"a=1; path=/; secure\nb=2"));
  ASSERT_EQ(query->GetStatus(), AsyncStatus::Completed);
  const CookieList items = query->GetResults();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].value.ToString(), u"2");
  // A late second answer and the time-out find nothing to end.
  EXPECT_TRUE(Answer(u"https://a.example/", u"c=3"));
  Advance(6000);
  EXPECT_EQ(query->GetResults().size(), 2u);

  // Canceled by its caller: the answer ends it canceled.
  const RefPtr<CookieOperation> canceled = manager_->GetCookieEx(u"https://a.example/");
  EXPECT_NE(canceled.Get(), query.Get());
  EXPECT_TRUE(canceled->Cancel());
  EXPECT_TRUE(Answer(u"https://a.example/", u"a=1"));
  EXPECT_EQ(canceled->GetErrorCode(), YY::Base::kCanceled);
}

}  // namespace
}  // namespace Webarbor::testing
