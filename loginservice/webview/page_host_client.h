// The account service's one browser-host manager: made at start-up on the
// service's user-interface thread, ended at shutdown.
//
// The host is the program folder's "Utils/cef/PageHost64", its engine the
// folder "Utils/cef/brz" holding the engine library; without that library no
// manager is made (the service runs on without pages). A lost host is logged.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "loginservice/webview/web_view_manger.h"

namespace Webarbor {

// The options the service starts its manager with; null (with the library's
// path in *missing_engine) when the engine library is not there.
std::unique_ptr<WebViewMangerOptions> MakeServiceManagerOptions(const std::u16string& program_folder,
                                                                const std::u16string& client_name,
                                                                std::u16string* missing_engine);

// Makes and initialises the process's manager; false (logged) when there is
// no engine or Initialize failed. The manager thread is the calling thread,
// which runs a message loop; it gets a task runner when it has none.
bool StartPageHostClient(const std::u16string& program_folder, const std::u16string& client_name);
// Uninitialises and drops it (and the runner made for it); on the thread
// that started it.
void StopPageHostClient();
// The process's manager; null before StartPageHostClient or after the stop.
YY::Base::Memory::RefPtr<WebViewManger> GetPageHostClient();

}  // namespace Webarbor

namespace Nuv {

inline constexpr int kInitInvalidFolder = 87;  // no program folder
inline constexpr int kInitNoEngine = 1168;     // the engine library is missing

// The service's start-up of its browser-host client: 0, or why the service
// runs on without pages - kInitInvalidFolder, kInitNoEngine, the error
// number of a cache folder that cannot be made, or the manager's code. The
// cache folder "<data>/<client name>/WebCache/BrzCache" is made on the way.
// `status` hears of the host's later failures. Logged under "Nuv::init".
int init(const std::u16string& program_folder, const std::u16string& client_name,
         std::function<void(Webarbor::HRESULT)> status);
void uninit();
YY::Base::Memory::RefPtr<Webarbor::WebViewManger> GetWebViewManger();

}  // namespace Nuv

namespace Webarbor {}  // namespace Webarbor
