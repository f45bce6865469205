#include "pagehost/text_scale_manager.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/textscale/text_scale_setting.h"
#include "yybase/threading/task_runner.h"

namespace Webarbor::Utility {

namespace {

using YY::Base::Memory::MakeRefPtr;
using YY::Base::Memory::RefPtr;
using YY::Base::Memory::WeakPtr;
using YY::Base::Threading::TaskRunner;

class DesktopTextScale final : public TextScaleSource {
 public:
  explicit DesktopTextScale(std::unique_ptr<vq::platform::TextScaleSetting> setting) : setting_(std::move(setting)) {}
  double Value() const override { return setting_->value(); }

 private:
  std::unique_ptr<vq::platform::TextScaleSetting> setting_;
};

std::unique_ptr<TextScaleSource> OpenDesktopTextScale(std::function<void(double)> on_change) {
  auto setting = vq::platform::TextScaleSetting::open(std::move(on_change));
  return setting ? std::make_unique<DesktopTextScale>(std::move(setting)) : nullptr;
}

TextScaleSourceFactory& SourceFactory() {
  static TextScaleSourceFactory factory;
  return factory;
}

class TextScaleMangerImpl final : public TextScaleManger {
 public:
  TextScaleMangerImpl() = default;
  ~TextScaleMangerImpl() override { source_.reset(); }  // no change arrives from here on

  // Opens the source; its changes come back on this thread's runner.
  void Start() {
    WeakPtr<TextScaleMangerImpl> weak(this);
    WeakPtr<TaskRunner> runner(TaskRunner::GetCurrent());
    auto on_change = [weak, runner](double factor) {
      TaskRunner::PostTaskFromOtherThread(runner.Lock(), [weak, factor] {
        if (auto self = weak.Lock())
          self->OnChanged(factor);
      });
    };
    const TextScaleSourceFactory& factory = SourceFactory();
    source_ = factory ? factory(on_change) : OpenDesktopTextScale(on_change);
    if (source_)
      Store(source_->Value());
  }

  double GetTextScaleFactor() override { return factor_; }

  Token AddHandler(Handler handler) override {
    if (!handler)
      return 0;
    handlers_.emplace_back(++last_token_, std::move(handler));
    return last_token_;
  }

  void RemoveHandler(Token token) override {
    std::erase_if(handlers_, [token](const auto& entry) { return entry.first == token; });
  }

 private:
  bool Store(double factor) {
    if (factor <= 0 || factor == factor_)
      return false;
    factor_ = factor;
    return true;
  }

  void OnChanged(double factor) {
    if (!Store(factor))
      return;
    const auto handlers = handlers_;  // a handler may add another
    for (const auto& [token, handler] : handlers)
      handler(factor);
  }

  std::unique_ptr<TextScaleSource> source_;
  double factor_ = 1.0;
  std::vector<std::pair<Token, Handler>> handlers_;
  Token last_token_ = 0;
};

}  // namespace

RefPtr<TextScaleManger> TextScaleManger::ForCurrentThread() {
  thread_local WeakPtr<TextScaleMangerImpl> current;
  if (RefPtr<TextScaleMangerImpl> existing = current.Lock())
    return existing;
  auto made = MakeRefPtr<TextScaleMangerImpl>();
  made->Start();
  current = WeakPtr<TextScaleMangerImpl>(made);
  return made;
}

void SetTextScaleSourceFactoryForTesting(TextScaleSourceFactory factory) { SourceFactory() = std::move(factory); }

}  // namespace Webarbor::Utility
