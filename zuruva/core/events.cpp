#include "zuruva/core/events.h"

#include <string_view>

namespace zuruva {

int GetEventCode(const char16_t* name) {
  if (name == nullptr)
    return 0;
  struct Entry {
    std::u16string_view name;
    int code;
  };
  static constexpr Entry kCodes[] = {
      {u"all", EVENT_ALL},
      {u"keydown", EVENT_KEYDOWN},
      {u"keyup", EVENT_KEYUP},
      {u"char", EVENT_CHAR},
      {u"syskeydown", EVENT_SYSKEYDOWN},
      {u"syskeyup", EVENT_SYSKEYUP},
      {u"mousemove", EVENT_MOUSEMOVE},
      {u"mouseenter", EVENT_MOUSEENTER},
      {u"mouseleave", EVENT_MOUSELEAVE},
      {u"mousehover", EVENT_MOUSEHOVER},
      {u"buttondown", EVENT_BUTTONDOWN},
      {u"buttonup", EVENT_BUTTONUP},
      {u"rbuttondown", EVENT_RBUTTONDOWN},
      {u"doubleclick", EVENT_DOUBLECLICK},
      {u"menu", EVENT_MENU},
      {u"scrollwheel", EVENT_SCROLLWHEEL},
      {u"setfocus", EVENT_SETFOCUS},
      {u"killfocus", EVENT_KILLFOCUS},
      {u"setcursor", EVENT_SETCURSOR},
      {u"select", EVENT_SELECT},
      {u"unselect", EVENT_UNSELECT},
      {u"return", EVENT_RETURN},
      {u"tab", EVENT_TAB},
      {u"scrollchange", EVENT_SCROLLCHANGE},
      {u"valuechange", EVENT_VALUECHANGE},
  };
  const std::u16string_view wanted(name);
  for (const Entry& e : kCodes) {
    if (e.name == wanted)
      return e.code;
  }
  return 0;
}

size_t EventHandlers::CountFor(int code) const {
  const auto it = lists_.find(code);
  return it == lists_.end() ? 0 : it->second.size();
}

EventHandlers::Outcome EventHandlers::Run(int code, _Msg2* msg) const {
  const auto it = lists_.find(code);
  if (it == lists_.end())
    return Outcome::kNoList;
  const std::vector<EventHandler> list = it->second;
  for (const EventHandler& handler : list) {
    if (handler && handler(msg) == 0)
      return Outcome::kStopped;
  }
  return Outcome::kRanToEnd;
}

}  // namespace zuruva
