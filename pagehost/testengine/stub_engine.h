// The stub engine's test exports, besides "ChromeShell" (chrome_shell.h).
//
// The stub makes exactly the calls a real engine makes, without pages or
// windows, and writes one line per call it receives and per answer it gets
// to its log: kept in memory (StubEngineLogText) and appended to the file
// named by the environment variable kStubEngineLogVariable when that is set.
//
//   start cache=C components=P gpu-off=G local-files=L web=W
//   context-ready result=R                    end exit=E
//   create id=N parent=P transparent=T window=W url=U
//   browser id=N <load url=U | close | reload | back | forward | show | hide | bounds l t w h>
//   script id=N flag=F text=T (flag -1: RunScript)
//   command id=N code=C [size=S]              window id=N <operation> <values>
//   host-command code=C bytes=<hex of the record> [value=<hex>] (code 8: style=S)
//   answer id=N event=E value=V               external id=N result=R flag=F
//   page-answer id=N request=Q result=R size=S data=<hex>
//   window-message id=N handled=H             filter message=M result=R
//
// Browsers report SetEngineBrowser and event 22 when made, and a load
// reports 5, 1, 6, 9 and 27; the addresses "stub:fail?code=N" (4 and 34),
// "stub:crash" (31) and "stub:popup?url=U" (15) report those instead;
// "stub:hang" logs "hang id=N" and holds the engine's thread for good, as an
// engine waiting on a helper process that never runs does. The
// scripts "stub.call(t1,t2,t3,t4)" (split at commas outside brackets, braces
// and quotes, so a text may be JSON) and "stub.read(JSON)" make an external
// call and a page request; "stub.window(m,w,l)" delivers a window message
// to the host's handler of the browser's window, "stub.key(m,k,l)" a key
// message and "stub.drop(x,y,scale,a|b)" dropped files through the
// application's FilterWindowMessage. Cookies are kept in a map and answered as events
// 2 and 23. Notifications are queued and delivered by the engine's loop
// between turns of the host's.
#pragma once

inline constexpr char kStubEngineLogVariable[] = "VQ_STUB_ENGINE_LOG";

extern "C" {
// The log since the last clear, one line each ending in "\n".
const char* StubEngineLogText();
void StubEngineClearLog();
}
