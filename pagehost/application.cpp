#include "pagehost/application.h"

#include <atomic>

#include "common/command_line.h"
#include "pageipc/host_text.h"
#include "platform/window/message_loop.h"
#include "yybase/threading/thread_task_runner.h"

void ApplicationSwitches::Build(std::u16string_view command_line, int32_t show_command) {
  switches_.clear();
  show_command_ = show_command;
  command_line_ = std::u16string(command_line);
  const std::u16string_view trimmed = pagehost::TrimSpaces(command_line);
  if (trimmed.empty())
    return;
  for (const std::u16string& argument : SplitCommandLine(trimmed)) {
    std::u16string_view text = pagehost::TrimSpaces(argument);
    bool prefixed = false;
    for (std::u16string_view prefix : {u"--", u"-", u"/"}) {
      if (text.starts_with(prefix)) {
        text.remove_prefix(prefix.size());
        prefixed = true;
        break;
      }
    }
    if (!prefixed)
      continue;
    const size_t split = text.find_first_of(u": =");
    std::u16string_view key = text.substr(0, split);
    std::u16string_view value = split == std::u16string_view::npos ? std::u16string_view() : text.substr(split + 1);
    if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
      value = value.substr(1, value.size() - 2);
    switches_.emplace(std::u16string(key), std::u16string(value));
  }
}

bool ApplicationSwitches::Has(std::u16string_view key) const { return switches_.find(key) != switches_.end(); }

std::u16string ApplicationSwitches::GetText(std::u16string_view key) const {
  const auto found = switches_.find(key);
  return found == switches_.end() ? std::u16string() : found->second;
}

int32_t ApplicationSwitches::GetInt(std::u16string_view key, int32_t default_value) const {
  const std::u16string value = GetText(key);
  return value.empty() ? default_value : pagehost::ReadLeadingInt(value);
}

CApplication::CApplication(void* instance, std::u16string_view command_line, int32_t show_command)
    : instance_(instance) {
  switches_.Build(command_line, show_command);
  ptype_ = switches_.GetInt(u"ptype", 0);
  biw_ = switches_.GetInt(u"biw", 0);
}

CApplication::~CApplication() = default;

int32_t CApplication::Run() {
  int32_t result = 0;
  if (Initialize()) {
    OnCommandLine(switches_, true);
    // The loop runs the tasks and timers of the thread's YY::Base runner.
    auto runner = YY::Base::Threading::TaskRunner::GetCurrent()
                      ? nullptr
                      : YY::Base::Threading::ThreadTaskRunnerProxyImpl::CreateForCurrentThread();
    result = vq::win::MessageLoop().run();
  }
  Uninitialize();
  return result;
}

int32_t CApplication::OnIpcMessage(const std::u16string&, const std::vector<std::u16string>&) { return 0; }

void CApplication::OnCommandLine(const ApplicationSwitches&, bool) {}

int32_t CApplication::NextSequenceNumber() {
  static std::atomic<int32_t> counter{0};
  return ++counter;
}
