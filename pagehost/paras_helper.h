// CParasHelper: one message of the render-process channel: a name, an
// optional 32-bit id and a list of text parameters, serialised as one UTF-16
// text with fixed-width upper-case hexadecimal length fields:
//
//   total      W digits   characters after this field
//   name       2 digits + the name
//   id marker  "10" and 16 digits (the id in 8, then eight zeros), or "00"
//   each parameter  W digits + its characters
//
// W is 6, or 8 when the render process asks for wide fields. Received texts
// are outside input: a text whose number fields hold anything but
// hexadecimal digits, or whose lengths run past its end, is refused whole
// (nullopt), never read halfway. Any thread; no state; nothing throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CParasHelper {
 public:
  static constexpr int kNarrowWidth = 6;
  static constexpr int kWideWidth = 8;

  CParasHelper() = default;
  // Only the id's low 32 bits travel; 0 is no id.
  CParasHelper(std::u16string name, uint64_t id, std::vector<std::u16string> parameters)
      : id_(id), name_(std::move(name)), parameters_(std::move(parameters)) {}

  // Nothing for an empty or malformed text.
  static std::optional<CParasHelper> Parse(std::u16string_view text, int width);
  // Nothing when a length does not fit its field (a name of more than 255
  // characters, a parameter or total beyond W digits).
  std::optional<std::u16string> Serialize(int width) const;

  const std::u16string& GetName() const { return name_; }
  uint64_t GetId() const { return id_; }
  // Empty text out of range.
  std::u16string GetParam(size_t index) const;
  const std::vector<std::u16string>& GetParams() const { return parameters_; }

 private:
  uint64_t id_ = 0;
  std::u16string name_;
  std::vector<std::u16string> parameters_;
};

// A request or response envelope gives way to the message it carries:
// "IPC_SendRequest" {inner, request part} and then "IPC_SendResponse"
// {response part, inner}. The parts are empty for a name that is no such
// envelope. False when an inner message is malformed (the whole message is
// then dropped).
bool UnwrapEnvelopes(CParasHelper& message, int width, std::u16string* request, std::u16string* response);
