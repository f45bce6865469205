#include "mainapp/foundation/ui_texts.h"

#include <atomic>

namespace {

std::atomic<UiTextLookup> g_lookup{nullptr};

}  // namespace

void SetUiTextLookup(UiTextLookup lookup) { g_lookup.store(lookup); }

std::u16string GetUiText(const char16_t* key) {
  const UiTextLookup lookup = g_lookup.load();
  return lookup && key ? lookup(key) : std::u16string();
}
