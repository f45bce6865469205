// The bounds on what one page call (window.PageHost.call) may make the host
// queue for its client, and the answer a page gets when its call is refused.
//
// A page is outside input: left unbounded, two calls of a few million
// characters, or a flood of small ones, would leave more waiting for the
// client than its connection holds, and cost the client its host. So a
// call whose texts pass kMaxPageCallUnits (or whose function key passes
// kMaxPageCallKeyUnits) is refused where it enters, and so is any call made
// while more than kMaxWaitingPageCallBytes wait for the client, which keeps
// room for the host's own events. The calls the account pages make are a few
// kilobytes at most.
#pragma once

#include <cstddef>
#include <string>

inline constexpr size_t kMaxPageCallUnits = 1u << 20;
inline constexpr size_t kMaxPageCallKeyUnits = 256;
inline constexpr size_t kMaxWaitingPageCallBytes = 2u << 20;

// The callback the call's arguments name: its third text is a JSON array
// whose element 1 is the JSON text of an object with "callbackName" (a
// string or a number). Empty when there is none.
std::u16string PageCallCallbackName(const std::u16string& arguments);

// The script that answers a refused call: `callback` called with
// {"code":1,"msg":<reason>}; empty without a callback.
std::u16string PageCallRefusalScript(const std::u16string& callback, const char* reason);
