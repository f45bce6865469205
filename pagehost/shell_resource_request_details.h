// ShellResourceRequestDetails: a fixed 12 320-byte record that PageHost64
// exports for the engine (its constructor, destructor and copy assignment,
// through shell_resource_request_details.dynlist). The host reads no field
// of it; the layout is the engine's, pinned below.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 4)
class ShellResourceRequestDetails {
 public:
  ShellResourceRequestDetails();
  ~ShellResourceRequestDetails();  // NOLINT(performance-trivially-destructible): exported for the engine
  // Every field, the ones the constructor leaves unwritten included.
  ShellResourceRequestDetails& operator=(const ShellResourceRequestDetails& other);

  uint8_t text1[2048];    // 0
  uint8_t text2[2048];    // 2048
  uint8_t text3[2048];    // 4096
  uint8_t text4[2048];    // 6144
  uint8_t flag1;          // 8192
  uint8_t unwritten1[3];  // 8193 the constructor does not write these
  uint64_t value1;        // 8196
  uint32_t value2;        // 8204
  uint8_t flag2;          // 8208
  uint8_t unwritten2[3];  // 8209 the constructor does not write these
  uint64_t value3;        // 8212
  uint8_t text5[2048];    // 8220
  uint32_t value4;        // 10268
  uint8_t text6[2048];    // 10272
};
#pragma pack(pop)

static_assert(sizeof(ShellResourceRequestDetails) == 12320);
static_assert(offsetof(ShellResourceRequestDetails, flag1) == 8192);
static_assert(offsetof(ShellResourceRequestDetails, value1) == 8196);
static_assert(offsetof(ShellResourceRequestDetails, value2) == 8204);
static_assert(offsetof(ShellResourceRequestDetails, flag2) == 8208);
static_assert(offsetof(ShellResourceRequestDetails, value3) == 8212);
static_assert(offsetof(ShellResourceRequestDetails, text5) == 8220);
static_assert(offsetof(ShellResourceRequestDetails, value4) == 10268);
static_assert(offsetof(ShellResourceRequestDetails, text6) == 10272);
