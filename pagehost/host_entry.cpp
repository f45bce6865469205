#include "pagehost/host_entry.h"

#include "common/command_line.h"
#include "common/log_rate_limit.h"
#include "common/log_writer.h"
#include "pagehost/crash_dump_handler.h"
#include "pagehost/host_switches.h"
#include "pagehost/page_server.h"
#include "pagehost/render_process.h"
#include "platform/process/process_exit.h"
#include "platform/text/utf.h"
#include "yybase/base/hresult.h"
#include "yybase/threading/thread_task_runner.h"

namespace {

constexpr int32_t kShowNormal = 1;

int32_t RunPageServer(const std::u16string& shared_name) {
  const auto runner = YY::Base::Threading::ThreadTaskRunnerProxyImpl::CreateForCurrentThread();
  if (!runner)
    return YY::Base::E_UNEXPECTED;
  Webarbor::SetMainTaskRunner(runner);
  const auto manager = YY::Base::Memory::MakeRefPtr<Webarbor::WebViewServerInstanceManger>(shared_name);
  return manager->Run();
}

}  // namespace

int32_t RunHost(const std::vector<std::u16string>& arguments, BeforeModeHook before_mode) {
  HostSwitches& switches = HostSwitches::Get();
  switches.Parse(arguments);
  if (const uint32_t error = InstallCrashDumpHandler(); error != 0)
    VQ_LOG(kLogTrace, u"no crash report: error %u", error);
  if (PrepareEngineEnvironment())
    return 0;
  if (before_mode)
    before_mode(switches);
  if (switches.Has(u"WebViewMangerSharedName"))
    return RunPageServer(switches.GetValue(u"WebViewMangerSharedName"));
  if (switches.Has(u"type") || switches.Has(u"biw")) {
    CRenderProcess process(nullptr, JoinCommandLine(arguments), kShowNormal);
    process.Run();
    return process.EndedByPeer() ? 0 : kRenderProcessExitCode;
  }
  return YY::Base::E_INVALIDARG;
}

int HostMain(int argc, char** argv, BeforeModeHook before_mode) {
  SetProcessLogName(u"PageHost64");
  std::vector<std::u16string> arguments;
  arguments.reserve(static_cast<size_t>(argc));
  for (int i = 0; i < argc; ++i)
    arguments.push_back(vq::text::from_utf8(argv[i]));
  const int32_t result = RunHost(arguments, before_mode);
  // The exit status keeps only the low byte.
  VQ_LOG(result < 0 ? kLogError : kLogTrace, u"PageHost64 ends with 0x%08X", static_cast<uint32_t>(result));
  // A page server ends at once once its loop is over: the engine has written
  // what must outlive it (within its own deadline), and nothing else the
  // process would do at exit is worth waiting for.
  if (HostSwitches::Get().Has(u"WebViewMangerSharedName")) {
    LogRateLimit::WriteAllTotals();
    vq::platform::exit_process_now(result);
  }
  return result;
}
