// The account service's application object: its options, the relaunch
// without root's rights, and the order of start-up and shutdown around the
// user server (loginservice/server/nuv_user_server.h).
//
// Main thread; one object per process. The start-up steps of the other
// parts of the service (the browser sign-in hand-off, the browser host's
// connection, the URL scheme, the common page) are calls through
// ServiceModules, which tests replace; a step that fails is logged and the
// service runs on without it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "makerbase/elevation.h"

inline constexpr char16_t kLoginServerLogName[] = u"NuvLoginServerLogs";
inline constexpr char16_t kOptionLowRun[] = u"lowrun";
inline constexpr char16_t kOptionUserServer[] = u"user_server";
inline constexpr uint16_t kLoginServerSkinResource = 209;

// The service's long options: "lowrun" and "user_server", both with an
// optional argument.
const LongOption* GetLoginServerLongOptions();

// True when `name` is in the map and, for a non-empty `value`, holds it
// (ignoring case).
bool HasOptionValue(const OptionsMap& map, const char16_t* name, const char16_t* value);

class CommonPage;
class NuvUserServer;

// Start-up steps of the later parts of the service.
struct ServiceModules {
  // The hidden common page; null: the service's own (NuvCommonWnd).
  std::function<std::unique_ptr<CommonPage>(NuvUserServer&)> make_common_page;
  // The browser sign-in's second process: true when the arguments carry a
  // callback address, which it hands to the first process.
  std::function<bool(const std::vector<std::u16string>& arguments)> try_browser_callback;
  // The browser host's connection for this client name, and its end.
  std::function<void(const std::u16string& program_folder, const std::u16string& client_name)> init_page_host;
  std::function<void()> uninit_page_host;
  // The per-user URL scheme of the browser sign-in.
  std::function<void(const std::u16string& app_name)> register_scheme;
};
ServiceModules DefaultServiceModules();

class CLoginApp {
 public:
  explicit CLoginApp(ServiceModules modules = DefaultServiceModules());
  ~CLoginApp() { options_.clear(); }

  // The service's whole life; the exit code (0, or 1 when the loop ended
  // with a non-zero value). `arguments` starts with the program's path.
  int Run(const std::vector<std::u16string>& arguments);

  // False when an elevated process started `program` (its own copy) with
  // its arguments and "--lowrun" as the session's user and must end now;
  // true to go on here: not elevated, "--lowrun" given already, or nobody
  // to start the copy as.
  static bool RelaunchUnelevated(const std::u16string& program, const std::vector<std::u16string>& arguments,
                                 const ShellStartFacts& facts);

  const OptionsMap& options() const { return options_; }

 private:
  int Serve(const std::u16string& app_name);

  ServiceModules modules_;
  OptionsMap options_;
};
