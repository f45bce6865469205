#include "zuruva/core/tinywin.h"

#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "zuruva/core/control_base.h"
#include "zuruva/core/window_messages.h"
#include "zuruva_controls.h"

namespace zuruva {

tinywin::~tinywin() {
  // The window would otherwise call a sink that is gone.
  if (hwnd_ && vq::win::is_window(hwnd_))
    vq::win::send_message(hwnd_, UIM_DISPEVENT, 1, 0);
}

void tinywin::Bind(std::u16string_view name, int code, Handler handler) {
  auto it = by_name_.find(name);
  if (it == by_name_.end())
    it = by_name_.emplace(std::u16string(name), std::map<int, Handler>{}).first;
  it->second[code] = std::move(handler);
}

void tinywin::BindControl(IControl* control, int code, Handler handler) {
  auto* base = dynamic_cast<ControlBase*>(control);
  if (base == nullptr)
    return;
  // Controls come and go (reused list items): what the gone ones left goes.
  std::erase_if(by_control_, [](const auto& entry) { return entry.second.alive.expired(); });
  ControlHandlers& bound = by_control_[control];
  if (bound.handlers.empty())
    bound.alive = base->GetWeakRef();
  bound.handlers[code] = std::move(handler);
}

int tinywin::GetWndClassName(vq::win::WndClass*) { return 0; }

int tinywin::OnEvent(_Msg* msg) {
  if (msg == nullptr)
    return 0;
  // A copy runs: the handler may rebind or end this sink's tables' entry.
  if (const auto c = by_control_.find(msg->sender); c != by_control_.end() && !c->second.alive.expired()) {
    if (const auto h = c->second.handlers.find(msg->type); h != c->second.handlers.end() && h->second) {
      const Handler handler = h->second;
      handler(msg);
      return 0;
    }
  }
  if (msg->sender_name == nullptr)
    return 0;
  if (const auto n = by_name_.find(std::u16string_view(msg->sender_name)); n != by_name_.end()) {
    if (const auto h = n->second.find(msg->type); h != n->second.end() && h->second) {
      const Handler handler = h->second;
      handler(msg);
    }
  }
  return 0;
}

vq::win::LResult tinywin::HandleMessage(uint32_t, vq::win::WParam, vq::win::LParam, bool&) { return 0; }

}  // namespace zuruva
