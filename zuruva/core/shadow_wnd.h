// The companion shadow window of a framework window that is not layered:
// a transparent layered window around its owner, larger by the shadow
// margins, whose root is a ShadowBox painting the soft ring. It sees every
// message of its owner first (as the owner's message filter) and follows
// the owner's position, size, visibility and z-order: it stays directly
// below the owner, shows only after the owner has shown (posted), hides at
// once with it, hides while the owner is minimised, and is destroyed with
// it. Clicks go through it, unless the owner's layout gives a
// "shadowsizebox": then its borders take the mouse and size the owner.
//
// Made by the owner during its WM_CREATE; it deletes itself after its
// WM_NCDESTROY like any Window. UI thread only.
#pragma once

#include "zuruva/core/window.h"
#include "zuruva/core/window_sink.h"

namespace zuruva {

inline constexpr const char16_t* kShadowWindowTitle = u"UI_SHADOWWND";

class ShadowWnd final : public Window, public IMessageFilter {
 public:
  // Takes over the owner's shadow settings (the owner keeps no margin of
  // its own from then on) and creates the companion window. When that
  // fails the owner simply has no shadow.
  static void CreateFor(Window& owner);

  LResult HandleMessage(uint32_t message, WParam wparam, LParam lparam, bool& handled) override;
  LResult FilterMessage(Hwnd hwnd, uint32_t message, WParam wparam, LParam lparam, bool* handled) override;

 private:
  explicit ShadowWnd(Hwnd owner) : owner_(owner) {}
  // Around the owner, directly below it in the z-order.
  void FollowOwner();

  Hwnd owner_;
  Size size_;
};

}  // namespace zuruva
