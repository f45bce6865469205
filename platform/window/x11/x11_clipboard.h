// One selection (CLIPBOARD, or PRIMARY: the text selected last, which a middle
// click pastes) as UTF-16 text. Served to other clients as
// UTF8_STRING (also TEXT, text/plain;charset=utf-8 and Latin-1 STRING), read
// from them as UTF8_STRING (STRING when that is all the owner has), large
// transfers in INCR pieces. Everything the other client sends is bounded.
//
// Not thread-safe: the backend serialises every use.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <optional>
#include <string>

#include "platform/window/x11/x11_connection.h"

namespace vq::win::x11 {

class Clipboard {
 public:
  // `selection` is the selection's atom.
  Clipboard(Connection& connection, Atom selection);
  ~Clipboard();
  Clipboard(const Clipboard&) = delete;
  Clipboard& operator=(const Clipboard&) = delete;

  bool set_text(std::u16string text, Time time);
  // Gives the selection up while we still own it.
  void clear(Time time);
  // Our own text while we own the selection; otherwise the owner's, waiting
  // for it at most `patience` between its replies. Other events stay queued.
  std::optional<std::u16string> text(Time time, std::chrono::milliseconds patience);
  // Selection requests and losses addressed to us; true when `event` was one.
  bool handle(const XEvent& event);

 private:
  void serve(const XSelectionRequestEvent& request);
  bool wait_for(int type, Atom property, XEvent* out, std::chrono::milliseconds patience);
  std::optional<std::string> read_property(Atom expected_type, bool* incremental);
  std::optional<std::string> read_incremental(std::chrono::milliseconds patience);
  std::optional<std::string> convert(Atom target, Time time, std::chrono::milliseconds patience, Atom* got_type);

  Connection& connection_;
  const Atom selection_;
  Window window_ = 0;
  bool owned_ = false;
  std::u16string text_;
};

}  // namespace vq::win::x11
