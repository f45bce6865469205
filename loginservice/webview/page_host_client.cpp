#include "loginservice/webview/page_host_client.h"

#include <cerrno>
#include <mutex>

#include "common/log_writer.h"
#include "platform/folders/folders.h"
#include "platform/text/utf.h"
#include "yybase/threading/thread_task_runner.h"

namespace Webarbor {

using YY::Base::Memory::MakeRefPtr;
using YY::Base::Memory::RefPtr;

namespace {

std::mutex g_mutex;
RefPtr<WebViewManger> g_manager;  // guarded by g_mutex
// The runner made for the manager thread when it had none; kept as long as
// the manager (only that thread touches it).
RefPtr<YY::Base::Threading::ThreadTaskRunnerProxyImpl> g_runner;

// The service's name names the shared host when it is a plain name.
std::u16string UsableClientName(const std::u16string& name) {
  if (name.size() > 200 || name.find_first_of(u"\\/") != std::u16string::npos)
    return {};
  return name;
}

}  // namespace

std::unique_ptr<WebViewMangerOptions> MakeServiceManagerOptions(const std::u16string& program_folder,
                                                                const std::u16string& client_name,
                                                                std::u16string* missing_engine) {
  const std::u16string engine_folder = program_folder + u"/Utils/cef/brz";
  const std::u16string engine_library = engine_folder + u"/libchrome.so";
  if (!vq::platform::is_regular_file(vq::text::to_utf8(engine_library))) {
    if (missing_engine)
      *missing_engine = engine_library;
    return nullptr;
  }
  auto options = std::make_unique<WebViewMangerOptions>();
  options->host_path = program_folder + u"/Utils/cef/PageHost64";
  options->host_version = ReadHostVersion(options->host_path);
  options->client_name = UsableClientName(client_name);
  const std::string data = vq::platform::xdg_data_home();
  if (!data.empty()) {
    std::u16string folder = vq::text::from_utf8(data);
    if (!options->client_name.empty())
      folder += u"/" + options->client_name;
    options->user_data_folder = folder + u"/WebCache/BrzCache";
  }
  options->engine_path = engine_folder;
  options->reconnect_limit = 5;
  options->connect_timeout = 30;
  options->client_wait = 5;
  return options;
}

bool StartPageHostClient(const std::u16string& program_folder, const std::u16string& client_name) {
  return Nuv::init(program_folder, client_name, [](HRESULT hr) {
           WriteLog(kLogError, u"WebViewManger", __LINE__, u"[NuvStart]The browser host is lost: 0x%08X",
                    static_cast<uint32_t>(hr));
         }) == 0;
}

void StopPageHostClient() {
  RefPtr<WebViewManger> manager;
  {
    std::lock_guard lock(g_mutex);
    manager = std::move(g_manager);
  }
  if (manager)
    manager->Uninitialize();
  manager.Reset();
  g_runner.Reset();
}

RefPtr<WebViewManger> GetPageHostClient() {
  std::lock_guard lock(g_mutex);
  return g_manager;
}

}  // namespace Webarbor

namespace Nuv {

int init(const std::u16string& program_folder, const std::u16string& client_name,
         std::function<void(Webarbor::HRESULT)> status) {
  using namespace Webarbor;
  if (program_folder.empty() || !vq::platform::is_folder(vq::text::to_utf8(program_folder)))
    return kInitInvalidFolder;
  std::u16string missing;
  std::unique_ptr<WebViewMangerOptions> options = MakeServiceManagerOptions(program_folder, client_name, &missing);
  if (!options) {
    WriteLog(kLogError, u"Nuv::init", __LINE__, u"The browser kernel file %s does not exist.", missing);
    return kInitNoEngine;
  }
  if (options->user_data_folder.empty() ||
      !vq::platform::create_folders(vq::text::to_utf8(options->user_data_folder), 0700)) {
    const int error = errno != 0 ? errno : ENOENT;
    WriteLog(kLogError, u"Nuv::init", __LINE__, u"The cache folder [%s] cannot be made: %d.", options->user_data_folder,
             error);
    return error;
  }
  // The manager's timers and pipe run on this thread's loop.
  if (!YY::Base::Threading::TaskRunner::GetCurrent())
    g_runner = YY::Base::Threading::ThreadTaskRunnerProxyImpl::CreateForCurrentThread();
  RefPtr<WebViewManger> manager = MakeRefPtr<WebViewManger>();
  const HRESULT initialized = manager->Initialize(std::move(options));
  if (initialized != YY::Base::S_OK) {
    g_runner.Reset();
    WriteLog(kLogError, u"Nuv::init", __LINE__, u"WebViewManger Initialize ERROR hr=0x%x.",
             static_cast<uint32_t>(initialized));
    return static_cast<int>(initialized);
  }
  manager->error_callback = std::move(status);
  std::lock_guard lock(g_mutex);
  g_manager = std::move(manager);
  return 0;
}

void uninit() { Webarbor::StopPageHostClient(); }

YY::Base::Memory::RefPtr<Webarbor::WebViewManger> GetWebViewManger() { return Webarbor::GetPageHostClient(); }

}  // namespace Nuv
