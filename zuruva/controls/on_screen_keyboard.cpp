#include "zuruva/controls/on_screen_keyboard.h"

#include "platform/window/touch_keyboard.h"
#include "zuruva/core/timer_manager.h"

namespace zuruva {

OnScreenKeyboardManager& OnScreenKeyboardManager::Instance() {
  static OnScreenKeyboardManager manager;
  return manager;
}

void OnScreenKeyboardManager::RequestKeyboard(bool show) {
  if (!vq::win::touch_keyboard().available())
    return;
  wanted_ = show;
  TimerManager::Get().AddTimer(
      GetWeakRef(), [this] { ApplyKeyboardState(); }, kDelayMs, 1);
}

void OnScreenKeyboardManager::ApplyKeyboardState() {
  vq::win::TouchKeyboard& keyboard = vq::win::touch_keyboard();
  const bool shown = keyboard.shown();
  if (shown == wanted_)
    return;
  if (shown)
    keyboard.hide();
  else
    keyboard.toggle();
}

}  // namespace zuruva
