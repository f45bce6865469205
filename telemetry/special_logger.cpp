#include "telemetry/special_logger.h"

#include <time.h>

#include "platform/text/utf.h"
#include "platform/thread/thread.h"

namespace vq::telemetry {

class SpecialLogger::Reporter final : public DeliveryReporter {
 public:
  Reporter(SpecialLogger& logger, ReportSubmitter& submitter) : logger_(logger), submitter_(submitter) {}
  void Report(std::u16string_view event, const std::string& route, long code, const PostTimings& timings) override {
    std::optional<ReportFields> fields =
        BuildReportFields(event, route, code, timings, logger_.counters_, logger_.queued());
    if (!fields)
      return;
    const bool accepted = submitter_.Submit(*fields);
    (accepted ? logger_.counters_.reports_accepted : logger_.counters_.reports_refused).fetch_add(1);
  }

 private:
  SpecialLogger& logger_;
  ReportSubmitter& submitter_;
};

SpecialLogger::SpecialLogger(Hooks hooks) : hooks_(std::move(hooks)) {
  if (!hooks_.wall_seconds)
    hooks_.wall_seconds = [] { return static_cast<int64_t>(::time(nullptr)); };
}

SpecialLogger::~SpecialLogger() {
  std::lock_guard state(state_mu_);
  if (started_.load())
    StopLocked();
}

SpecialLogger& SpecialLogger::Instance() {
  static SpecialLogger logger;
  return logger;
}

int SpecialLogger::Start() {
  if (start_count_.fetch_add(1) > 0) {
    if (started_.load())
      return 1;
    start_count_.fetch_sub(1);
    return 0;
  }
  std::lock_guard state(state_mu_);
  if (started_.load())
    return 1;
  if (!StartLocked()) {
    start_count_.fetch_sub(1);
    return 0;
  }
  return 1;
}

bool SpecialLogger::StartLocked() {
  if (!hooks_.poster && !net_.Init())
    return false;
  if (!sender_) {
    // Made once: the last good route outlives a stop.
    TelemetrySettings settings = TelemetrySettings::Load();
    if (!hooks_.submitter)
      submitter_ = std::make_unique<ZelUtilReportSubmitter>(settings.product_id);
    reporter_ = std::make_unique<Reporter>(*this, hooks_.submitter ? *hooks_.submitter : *submitter_);
    cache_ = std::make_unique<LocalCache>(platform::SettingsStore::local_machine());
    sender_ = std::make_unique<EventSender>(hooks_.poster ? *hooks_.poster : net_, *reporter_, counters_, quit_,
                                            std::move(settings), hooks_.country);
  }
  loop_ = std::make_unique<UploadLoop>([this](std::u16string_view event) { return sender_->Send(event); }, *cache_,
                                       quit_, hooks_.wall_seconds);
  quit_.store(false);
  started_.store(true);
  try {
    thread_ = platform::Thread("SpecialLogger", [this] { Run(); });
  } catch (const std::system_error&) {
    // Without a thread the events wait in the queue and reach the cache
    // at stop.
  }
  return true;
}

int SpecialLogger::Print(const char16_t* text) {
  if (!text || !started_.load())
    return 0;
  {
    std::lock_guard queue(queue_mu_);
    if (queue_.size() >= kMaxQueued)
      return 0;
    queue_.emplace_back(text::u16_from(text));
  }
  queue_cv_.notify_one();
  return 1;
}

void SpecialLogger::Stop() {
  if (!started_.load())
    return;
  if (start_count_.fetch_sub(1) > 1)
    return;
  std::lock_guard state(state_mu_);
  if (started_.load())
    StopLocked();
}

void SpecialLogger::StopLocked() {
  started_.store(false);
  {
    std::lock_guard queue(queue_mu_);
    quit_.store(true);
  }
  queue_cv_.notify_all();
  if (thread_.joinable())
    thread_.join();
  std::deque<std::u16string> left;
  {
    std::lock_guard queue(queue_mu_);
    left.swap(queue_);
  }
  const int64_t now = hooks_.wall_seconds();
  for (const std::u16string& event : left) {
    // A full cache (or a store that refuses) takes none of the rest either.
    if (!event.empty() && cache_->Save(event, now).empty())
      break;
  }
  loop_.reset();
  if (!hooks_.poster)
    net_.Release();
}

size_t SpecialLogger::queued() const {
  std::lock_guard queue(queue_mu_);
  return queue_.size();
}

std::optional<std::u16string> SpecialLogger::WaitForWork() {
  std::unique_lock queue(queue_mu_);
  queue_cv_.wait_for(queue, UploadLoop::kWakeInterval, [this] { return quit_.load() || !queue_.empty(); });
  if (quit_.load() || queue_.empty())
    return std::nullopt;
  std::u16string event = std::move(queue_.front());
  queue_.pop_front();
  return event;
}

void SpecialLogger::Run() {
  while (!quit_.load()) {
    std::optional<std::u16string> event = WaitForWork();
    if (quit_.load())
      break;
    loop_->Round(std::move(event));
    if (hooks_.after_round_for_testing)
      hooks_.after_round_for_testing();
  }
}

}  // namespace vq::telemetry
