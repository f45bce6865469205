#include "loginservice/webview/view_event.h"

#include <gtest/gtest.h>

#include "loginservice/webview/web_view_test_support.h"
#include "pageipc/ipc_catalogue.h"
#include "platform/text/utf.h"

namespace Webarbor {
namespace {

namespace ipc = pagehost::ipc;
using testing::Received;

TEST(WebViewWndEvents, HostEventsBecomeTheWindowsViewEvents) {
  ViewEvent event;
  ASSERT_TRUE(DecodeViewEvent(
      Received(ipc::IPC_ViewHost_AppCmdInvoke::Encode(3, u"a", u"getLoginStatus", u"[0,\"{}\"]", u"d")), &event));
  EXPECT_EQ(event.name, u"IPC_ViewHost_AppCmdInvoke");
  EXPECT_EQ(event.texts[1], u"getLoginStatus");
  EXPECT_EQ(event.texts[2], u"[0,\"{}\"]");

  ASSERT_TRUE(DecodeViewEvent(Received(ipc::IPC_ViewHost_OnUrlChange::Encode(3, u"http://h/next")), &event));
  EXPECT_EQ(event.texts[0], u"http://h/next");

  struct Case {
    const char16_t* frame;
    uint32_t status;
  };
  for (const Case& c : {Case{u"", static_cast<uint32_t>(-3)}, Case{u"sub", 7u}}) {
    SCOPED_TRACE(vq::text::to_utf8(c.frame));
    ViewEvent error;
    ASSERT_TRUE(DecodeViewEvent(
        Received(ipc::IPC_ViewHost_OnNavigateError::Encode(3, {}, u"http://h/", c.frame, c.status, {})), &error));
    EXPECT_EQ(error.has_frame, *c.frame != 0);
    EXPECT_EQ(error.error_code, static_cast<int32_t>(c.status));
  }

  EXPECT_TRUE(DecodeViewEvent(Received(ipc::IPC_ViewHost_OnRenderGone::Encode(3)), &event));
  EXPECT_FALSE(DecodeViewEvent(Received(ipc::IPC_ViewHost_OnTitleChange::Encode(3, u"t")), &event))
      << "the windows do not use titles";
}

}  // namespace
}  // namespace Webarbor
