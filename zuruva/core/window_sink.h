// What an application hands a framework window: the event sink that sees
// every event of the window's controls and every window message before the
// window does, and a message filter that sees the messages before anyone.
// Neither is owned by the window. UI thread only.
#pragma once

#include <cstdint>

#include "platform/window/window_class.h"
#include "zuruva/core/events.h"

namespace zuruva {

class IDispEvent {
 public:
  // Before the window class is registered: the sink may name the class and
  // change its style. The result is ignored.
  virtual int GetWndClassName(vq::win::WndClass* wndclass) = 0;
  // Every event of the window's controls, before any control handler;
  // setting the record's handled flag ends its dispatch. The result is
  // ignored.
  virtual int OnEvent(_Msg* msg) = 0;
  // Every window message after the filter; setting `handled` ends the
  // message with the result returned.
  virtual vq::win::LResult HandleMessage(uint32_t message, vq::win::WParam wparam, vq::win::LParam lparam,
                                         bool& handled) = 0;
  // The window exists with its layout built, attached and sized.
  virtual void OnStartMessage(Hwnd hwnd) = 0;
  // The native window is gone; the window forgets the sink right after.
  virtual void OnFinalMessage(Hwnd hwnd) = 0;
  virtual ~IDispEvent() = default;
};

class IMessageFilter {
 public:
  // Sees every message of the window first. The result is ignored; setting
  // `handled` ends the message with result 0.
  virtual vq::win::LResult FilterMessage(Hwnd hwnd, uint32_t message, vq::win::WParam wparam, vq::win::LParam lparam,
                                         bool* handled) = 0;

 protected:
  ~IMessageFilter() = default;
};

}  // namespace zuruva
