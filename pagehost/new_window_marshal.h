// The new-window request a page may hand over in place of a plain address:
// a JSON record {"url": Base64 of the address, "data", "size", "event",
// "event_name", "processid"} naming memory and an event of another process.
// Only the address is used; the memory and the event are never touched.
//
// The ANSI code page of the browser host is UTF-8 (the Linux system's), so
// the record and the decoded address are read as UTF-8. Any thread; no
// state; nothing throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CWebNewWindowMarshalData {
 public:
  // A text that is not a JSON object leaves every member empty.
  explicit CWebNewWindowMarshalData(std::u16string_view text);
  virtual ~CWebNewWindowMarshalData() = default;

  uint64_t data = 0;
  uint64_t size = 0;
  uint64_t event = 0;
  uint64_t process_id = 0;
  std::u16string url;
  std::u16string event_name;
};

// The record's url when both data and size are non-zero, else the text.
std::u16string NewWindowAddressFromText(std::u16string_view text);

// Strict Base64: nothing for an empty text, a length that is not a multiple
// of 4 or a character outside the alphabet and "="; otherwise the bytes
// followed by one zero byte.
std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text);
