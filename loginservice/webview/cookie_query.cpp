#include "loginservice/webview/cookie_query.h"

#include <cstring>

#include "pageipc/ipc_catalogue.h"
#include "yybase/threading/timer.h"

namespace Webarbor {

using YY::Base::E_INVALIDARG;
using YY::Base::E_PENDING;
using YY::Base::E_UNEXPECTED;
using YY::Base::HRESULT_FROM_WIN32;
using YY::Base::S_OK;
using YY::Base::Memory::MakeRefPtr;
using YY::Base::Memory::RefPtr;
using YY::Base::Memory::WeakPtr;
using YY::Base::Threading::AsyncOperationImpl;
using YY::Base::Threading::AsyncStatus;
using YY::Base::Threading::TaskEntry;
using YY::Base::Threading::TaskRunner;

namespace {

constexpr int64_t kQueryTimeout = 50'000'000;  // 5 s in 100-ns units
constexpr HRESULT kCanceled = HRESULT_FROM_WIN32(YY::Base::ERROR_CANCELLED);
constexpr HRESULT kTimedOut = HRESULT_FROM_WIN32(YY::Base::ERROR_TIMEOUT);

using CookieOperationImpl = AsyncOperationImpl<CookieList>;

RefPtr<CookieOperation> Ended(HRESULT code) {
  RefPtr<CookieOperationImpl> operation = MakeRefPtr<CookieOperationImpl>();
  operation->TrySetError(code);
  return operation;
}

// A piece of text in the private copy: code units [begin, end) of `units`.
struct Span {
  size_t begin = 0;
  size_t end = 0;
  bool empty() const { return begin >= end; }
};

class LineParser {
 public:
  LineParser(const char* bytes, size_t length) : bytes_(bytes), length_(length) {}

  char16_t At(size_t i) const {
    char16_t c;
    std::memcpy(&c, bytes_ + 2 * i, 2);
    return c;
  }
  Span Trim(Span s) const {
    while (s.begin < s.end && (At(s.begin) == u' ' || At(s.begin) == u'\t'))
      ++s.begin;
    while (s.end > s.begin && (At(s.end - 1) == u' ' || At(s.end - 1) == u'\t'))
      --s.end;
    return s;
  }
  size_t Find(Span s, char16_t c) const {
    for (size_t i = s.begin; i < s.end; ++i) {
      if (At(i) == c)
        return i;
    }
    return s.end;
  }
  bool Equals(Span s, std::u16string_view word) const {
    if (s.end - s.begin != word.size())
      return false;
    for (size_t i = 0; i < word.size(); ++i) {
      if (At(s.begin + i) != word[i])
        return false;
    }
    return true;
  }
  CookieText Text(Span s) const { return CookieText{bytes_ + 2 * s.begin, s.empty() ? 0 : s.end - s.begin}; }

  size_t length() const { return length_; }

 private:
  const char* bytes_;
  size_t length_;
};

// Splits `s` at its first `c`: the part before, and the part after (empty
// when there is no `c`).
std::pair<Span, Span> SplitFirst(const LineParser& p, Span s, char16_t c) {
  const size_t at = p.Find(s, c);
  if (at == s.end)
    return {s, Span{s.end, s.end}};
  return {Span{s.begin, at}, Span{at + 1, s.end}};
}

void ParseLine(const LineParser& p, Span line, const Ipc::IpcMessage& holder, CookieList* items) {
  if (const size_t colon = p.Find(line, u':'); colon != line.end)
    line.begin = colon + 1;
  line = p.Trim(line);
  if (line.empty())
    return;
  auto [first, rest] = SplitFirst(p, line, u';');
  auto [name, value] = SplitFirst(p, first, u'=');
  name = p.Trim(name);
  value = p.Trim(value);
  if (name.empty())
    return;
  CookieItem item;
  item.holder = holder;
  item.name = p.Text(name);
  item.value = p.Text(value);
  while (!rest.empty()) {
    auto [segment, next] = SplitFirst(p, rest, u';');
    rest = next;
    auto [attribute, attribute_value] = SplitFirst(p, segment, u'=');
    attribute = p.Trim(attribute);
    attribute_value = p.Trim(attribute_value);
    if (attribute.empty())
      continue;
    if (p.Equals(attribute, u"domain"))
      item.domain = p.Text(attribute_value);
    else if (p.Equals(attribute, u"path"))
      item.path = p.Text(attribute_value);
    else if (p.Equals(attribute, u"expires"))
      item.expires = p.Text(attribute_value);
    else if (p.Equals(attribute, u"secure"))
      item.secure = true;
    else if (p.Equals(attribute, u"httponly"))
      item.httponly = true;
  }
  items->push_back(std::move(item));
}

}  // namespace

std::u16string CookieText::ToString() const {
  std::u16string text(length, u'\0');
  if (length)
    std::memcpy(text.data(), bytes, 2 * length);
  return text;
}

CookieList ParseCookieLines(const Ipc::IpcMessage& message, Ipc::IpcWideText text) {
  CookieList items;
  if (text.length == 0 || !text.bytes)
    return items;
  const size_t offset = static_cast<size_t>(text.bytes - message.GetString());
  if (offset > message.GetLength() || 2 * text.length > message.GetLength() - offset)
    return items;
  // The items share the message itself: nothing is copied.
  const LineParser parser(text.bytes, text.length);
  const Ipc::IpcMessage& holder = message;
  size_t start = 0;
  for (size_t i = 0; i <= text.length; ++i) {
    if (i == text.length || parser.At(i) == u'\n') {
      if (i > start)
        ParseLine(parser, Span{start, i}, holder, &items);
      start = i + 1;
    }
  }
  return items;
}

// ---- the manager's queries ----

void TaskUnwrapperAsyncOperation::Follow(const RefPtr<CookieOperation>& inner) { inner->AddCompletedHandler(this); }

void TaskUnwrapperAsyncOperation::OnCompleted(CookieOperation* inner, AsyncStatus status) {
  switch (status) {
    case AsyncStatus::Completed: TrySetCompleted(inner->GetResults()); break;
    case AsyncStatus::Canceled: Cancel(); break;
    default: TrySetError(inner->GetErrorCode()); break;
  }
}

namespace {
// "scheme://host/...": a '/' must follow the host.
bool IsCookieUrl(std::u16string_view url) {
  const size_t scheme_end = url.find(u"://");
  return scheme_end != std::u16string_view::npos && url.find(u'/', scheme_end + 3) != std::u16string_view::npos;
}
}  // namespace

RefPtr<CookieOperation> WebViewManger::GetCookieEx(std::u16string_view url) {
  if (!initialized_)
    return Ended(kNotReady);
  if (options_->host_version < kMinimumCookieHostVersion)
    return Ended(kNoInterface);
  const RefPtr<TaskRunner> runner = manager_runner_.Lock();
  if (!runner)
    return Ended(kCanceled);
  if (!IsCookieUrl(url))
    return Ended(E_INVALIDARG);
  std::u16string text(url);
  if (runner == TaskRunner::GetCurrent())
    return StartCookieQuery(text);
  RefPtr<TaskUnwrapperAsyncOperation> outer = MakeRefPtr<TaskUnwrapperAsyncOperation>();
  const HRESULT posted = runner->PostTask([weak = WeakPtr<WebViewManger>(this), text, outer] {
    if (const RefPtr<WebViewManger> self = weak.Lock())
      outer->Follow(self->StartCookieQuery(text));
    else
      outer->TrySetError(kCanceled);
  });
  if (posted < 0)
    outer->TrySetError(kCanceled);
  return outer;
}

RefPtr<CookieOperation> WebViewManger::StartCookieQuery(const std::u16string& url) {
  if (const auto found = cookie_queries_.find(url); found != cookie_queries_.end())
    return found->second->operation;
  const HRESULT sent = SendIpcMessage(pagehost::ipc::IPC_Process_GetCookieEx::Encode(u"", url, 1, 1));
  if (sent != S_OK && sent != E_PENDING)
    return Ended(E_UNEXPECTED);
  RefPtr<PendingCookieQuery> query = MakeRefPtr<PendingCookieQuery>();
  if (const RefPtr<TaskRunner> runner = manager_runner_.Lock()) {
    query->timer = runner->CreateTimer(kQueryTimeout, [weak = WeakPtr<WebViewManger>(this), url] {
      if (const RefPtr<WebViewManger> self = weak.Lock())
        self->OnCookieTimeout(url);
      return false;
    });
  }
  cookie_queries_[url] = query;
  return query->operation;
}

void WebViewManger::OnCookieAnswer(const Ipc::IpcReceivedMessage& message) {
  const Ipc::IpcItemCursor url_item = message.arguments;
  const Ipc::IpcItemCursor lines_item = Ipc::NextIpcItem(url_item);
  const auto found = cookie_queries_.find(Ipc::IpcReadWideText(url_item).ToString());
  if (found == cookie_queries_.end())
    return;  // perhaps another client's question
  const RefPtr<PendingCookieQuery> query = std::move(found->second);
  cookie_queries_.erase(found);
  if (query->timer)
    query->timer->Cancel();
  // A query canceled meanwhile ends canceled (TrySetCompleted sees to it).
  query->operation->TrySetCompleted(ParseCookieLines(message.buffer, Ipc::IpcReadWideText(lines_item)));
}

void WebViewManger::OnCookieTimeout(const std::u16string& url) {
  const auto found = cookie_queries_.find(url);
  if (found == cookie_queries_.end())
    return;
  const RefPtr<PendingCookieQuery> query = std::move(found->second);
  cookie_queries_.erase(found);
  query->operation->TrySetError(kTimedOut);
}

void WebViewManger::CancelCookieQueries() {
  std::map<std::u16string, RefPtr<PendingCookieQuery>> queries;
  queries.swap(cookie_queries_);
  for (auto& [url, query] : queries) {
    if (query->timer)
      query->timer->Cancel();
    query->operation->Cancel();
  }
}

}  // namespace Webarbor
