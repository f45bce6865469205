#include "mainapp/foundation/vaultiq_main_app.h"

VaultiqMainApp& VaultiqMainApp::GetInstance() {
  static VaultiqMainApp app;
  return app;
}

std::u16string VaultiqMainApp::GetUsageEventPrefix() const {
  std::lock_guard lock(texts_lock_);
  return usage_event_prefix_;
}

void VaultiqMainApp::SetUsageEventPrefix(std::u16string prefix) {
  std::lock_guard lock(texts_lock_);
  usage_event_prefix_ = std::move(prefix);
}

std::u16string VaultiqMainApp::GetSecondText() const {
  std::lock_guard lock(texts_lock_);
  return second_text_;
}

void VaultiqMainApp::SetSecondText(std::u16string text) {
  std::lock_guard lock(texts_lock_);
  second_text_ = std::move(text);
}
