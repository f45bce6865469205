#include "platform/window/x11/x11_clipboard.h"

#include <X11/Xatom.h>
#include <poll.h>

#include "platform/text/utf.h"

namespace vq::win::x11 {

using text::from_utf8;
using text::to_utf8;
namespace {

using Clock = std::chrono::steady_clock;

// Another client's text can be large but not unbounded.
constexpr size_t kMaxTextBytes = 64u << 20;

std::string to_latin1(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text)
    out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
  return out;
}

std::u16string from_latin1(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char c : text)
    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return out;
}

struct Wanted {
  Window window;
  int type;
  Atom property;
};

Bool matches(Display*, XEvent* event, XPointer arg) {
  const auto* w = reinterpret_cast<const Wanted*>(arg);
  if (event->type != w->type || event->xany.window != w->window)
    return False;
  if (w->type == PropertyNotify)
    return event->xproperty.atom == w->property && event->xproperty.state == PropertyNewValue;
  return True;
}

}  // namespace

Clipboard::Clipboard(Connection& connection, Atom selection) : connection_(connection), selection_(selection) {
  Display* d = connection_.display();
  XSetWindowAttributes attributes{};
  attributes.event_mask = PropertyChangeMask;
  attributes.override_redirect = True;
  window_ = XCreateWindow(d, connection_.root(), -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                          CWEventMask | CWOverrideRedirect, &attributes);
}

Clipboard::~Clipboard() {
  if (window_ != 0 && !connection_.lost())
    XDestroyWindow(connection_.display(), window_);
}

bool Clipboard::set_text(std::u16string text, Time time) {
  Display* d = connection_.display();
  text_ = std::move(text);
  // Still ours (no SelectionClear came): the new text is served from now
  // on without asking the server again, as a selection dragged wider
  // changes often.
  if (owned_)
    return true;
  XSetSelectionOwner(d, selection_, window_, time);
  owned_ = XGetSelectionOwner(d, selection_) == window_;
  return owned_;
}

void Clipboard::clear(Time time) {
  if (!owned_)
    return;
  owned_ = false;
  text_.clear();
  XSetSelectionOwner(connection_.display(), selection_, None, time);
}

bool Clipboard::handle(const XEvent& event) {
  if (event.type == SelectionClear && event.xselectionclear.window == window_ &&
      event.xselectionclear.selection == selection_) {
    owned_ = false;
    text_.clear();
    return true;
  }
  if (event.type == SelectionRequest && event.xselectionrequest.owner == window_) {
    serve(event.xselectionrequest);
    return true;
  }
  return false;
}

void Clipboard::serve(const XSelectionRequestEvent& request) {
  Display* d = connection_.display();
  const Atoms& a = connection_.atoms();
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = d;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.time = request.time;
  reply.property = None;
  // Clients of the old convention name no property: the target serves.
  const Atom property = request.property != None ? request.property : request.target;
  const long max_bytes = (XExtendedMaxRequestSize(d) > 0 ? XExtendedMaxRequestSize(d) : XMaxRequestSize(d)) * 4 - 64;
  if (owned_ && request.selection == selection_) {
    if (request.target == a.targets) {
      const Atom targets[] = {a.targets, a.utf8_string, a.text_plain_utf8, a.text, XA_STRING};
      XChangeProperty(d, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(targets), static_cast<int>(std::size(targets)));
      reply.property = property;
    } else if (request.target == a.utf8_string || request.target == a.text || request.target == a.text_plain_utf8 ||
               request.target == XA_STRING) {
      const std::string bytes = request.target == XA_STRING ? to_latin1(text_) : to_utf8(text_);
      // Larger texts would need INCR, which we do not serve: refused.
      if (static_cast<long>(bytes.size()) <= max_bytes) {
        const Atom type = request.target == XA_STRING ? XA_STRING : a.utf8_string;
        XChangeProperty(d, request.requestor, property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
        reply.property = property;
      }
    }
  }
  XEvent out{};
  out.xselection = reply;
  XSendEvent(d, request.requestor, False, NoEventMask, &out);
  XFlush(d);
}

bool Clipboard::wait_for(int type, Atom property, XEvent* out, std::chrono::milliseconds patience) {
  Display* d = connection_.display();
  Wanted wanted{window_, type, property};
  const auto deadline = Clock::now() + patience;
  for (;;) {
    if (connection_.lost())
      return false;
    if (XCheckIfEvent(d, out, &matches, reinterpret_cast<XPointer>(&wanted)))
      return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0)
      return false;
    XFlush(d);
    pollfd pfd{ConnectionNumber(d), POLLIN, 0};
    ::poll(&pfd, 1, static_cast<int>(left.count()));
  }
}

std::optional<std::string> Clipboard::read_property(Atom expected_type, bool* incremental) {
  Display* d = connection_.display();
  std::string out;
  long offset = 0;
  *incremental = false;
  for (;;) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, window_, connection_.atoms().transfer, offset, 1 << 18, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) != Success) {
      return std::nullopt;
    }
    const bool usable = type == connection_.atoms().incr || (type == expected_type && format == 8);
    if (data && usable && type != connection_.atoms().incr)
      out.append(reinterpret_cast<char*>(data), count);
    if (data)
      XFree(data);
    if (type == connection_.atoms().incr) {
      *incremental = true;  // the caller deletes the marker when it is ready for pieces
      return out;
    }
    if (!usable || out.size() > kMaxTextBytes)
      return std::nullopt;
    if (after == 0)
      break;
    offset += static_cast<long>(count / 4);
  }
  XDeleteProperty(d, window_, connection_.atoms().transfer);
  return out;
}

std::optional<std::string> Clipboard::read_incremental(std::chrono::milliseconds patience) {
  std::string out;
  for (;;) {
    XEvent event;
    if (!wait_for(PropertyNotify, connection_.atoms().transfer, &event, patience))
      return std::nullopt;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(connection_.display(), window_, connection_.atoms().transfer, 0, kMaxTextBytes / 4, True,
                           AnyPropertyType, &type, &format, &count, &after, &data) != Success) {
      return std::nullopt;
    }
    if (data && format == 8)
      out.append(reinterpret_cast<char*>(data), count);
    if (data)
      XFree(data);
    if (type == None)
      continue;  // already gone: not the owner's empty last piece
    const bool last = count == 0;
    if (out.size() > kMaxTextBytes)
      return std::nullopt;
    if (last)
      return out;
  }
}

std::optional<std::string> Clipboard::convert(Atom target, Time time, std::chrono::milliseconds patience,
                                              Atom* got_type) {
  Display* d = connection_.display();
  const Atoms& a = connection_.atoms();
  XDeleteProperty(d, window_, a.transfer);
  XConvertSelection(d, selection_, target, a.transfer, window_, time);
  XEvent event;
  if (!wait_for(SelectionNotify, None, &event, patience) || event.xselection.property == None)
    return std::nullopt;
  *got_type = target;
  bool incremental = false;
  std::optional<std::string> bytes = read_property(target, &incremental);
  if (incremental) {
    // Notices of the INCR marker itself are no pieces.
    XEvent stale;
    Wanted wanted{window_, PropertyNotify, a.transfer};
    while (XCheckIfEvent(d, &stale, &matches, reinterpret_cast<XPointer>(&wanted))) {
    }
    // Deleting the INCR property asks the owner for the first piece.
    XDeleteProperty(d, window_, a.transfer);
    XFlush(d);
    return read_incremental(patience);
  }
  return bytes;
}

std::optional<std::u16string> Clipboard::text(Time time, std::chrono::milliseconds patience) {
  Display* d = connection_.display();
  const Atoms& a = connection_.atoms();
  if (owned_ && XGetSelectionOwner(d, selection_) == window_)
    return text_;
  owned_ = false;
  if (XGetSelectionOwner(d, selection_) == None)
    return std::nullopt;
  Atom type = 0;
  if (std::optional<std::string> utf8 = convert(a.utf8_string, time, patience, &type))
    return from_utf8(*utf8);
  if (std::optional<std::string> latin1 = convert(XA_STRING, time, patience, &type))
    return from_latin1(*latin1);
  return std::nullopt;
}

}  // namespace vq::win::x11
