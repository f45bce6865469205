// Cookie queries to the browser host: WebViewManger::GetCookieEx asks the
// host for the cookies of one URL; queries for the same URL that overlap share
// one request, and every query ends after 5 seconds at the latest.
//
// The items are views into the received answer: an item holds a reference to
// the message buffer, which is copy-on-write, so the dispatcher reads its next
// message into a new buffer while the items still share the old one. Nothing
// is copied; the views are not terminated (UTF-16 at odd addresses cannot be
// used as a terminated string anyway), they carry their length.
#pragma once

#include <string_view>
#include <vector>

#include "loginservice/webview/web_view_manger.h"
#include "pageipc/ipc_message.h"
#include "yybase/threading/async_operation.h"
#include "yybase/threading/task_entry.h"

namespace Webarbor {

// A piece of UTF-16 text inside the holder's buffer (perhaps at an odd
// address, so it is read by copy).
struct CookieText {
  const char* bytes = nullptr;
  size_t length = 0;  // code units

  std::u16string ToString() const;
  bool empty() const { return length == 0; }
};

struct CookieItem {
  Ipc::IpcMessage holder;
  CookieText name;
  CookieText value;
  CookieText domain;
  CookieText path;
  CookieText expires;
  bool secure = false;
  bool httponly = false;
};

// Parses cookie lines ("prefix: name=value; attribute=value; flag") out of
// `text`, a wide text inside `message`, which every item holds.
CookieList ParseCookieLines(const Ipc::IpcMessage& message, Ipc::IpcWideText text);

// One URL's query while it waits for the host: its 5-second timer and the
// operation every asker of the URL gets.
class PendingCookieQuery final : public YY::Base::Memory::RefValue {
 public:
  YY::Base::Memory::RefPtr<YY::Base::Threading::TaskEntry> timer;
  YY::Base::Memory::RefPtr<YY::Base::Threading::AsyncOperationImpl<CookieList>> operation =
      YY::Base::Memory::MakeRefPtr<YY::Base::Threading::AsyncOperationImpl<CookieList>>();
};

// An operation that follows one that yields an operation, and ends with the
// inner one's result or failure: what callers on other threads get.
class TaskUnwrapperAsyncOperation final : public YY::Base::Threading::AsyncOperationImpl<CookieList>,
                                          public YY::Base::Threading::AsyncOperationCompletedHandler<CookieList> {
 public:
  // Follows `inner` until it ends (at once when it has ended).
  void Follow(const YY::Base::Memory::RefPtr<CookieOperation>& inner);
  void OnCompleted(CookieOperation* inner, YY::Base::Threading::AsyncStatus status) override;
  void AddHandlerRef() override { AddRef(); }
  void ReleaseHandlerRef() override { Release(); }
};

}  // namespace Webarbor
