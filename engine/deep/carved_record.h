// The result record of a carved file: a file the deep scan found by the
// signature of its first sector, with no folder, times or name of its own.
// Its name is the absolute byte offset of that sector in hexadecimal, a dot
// and the kind's extension ("7e00.jpg"); its one run holds bytes (offset and
// length on the device), not clusters. Made only by the deep-scan driver,
// which owns it with its volume.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/records.h"

namespace kr {

inline constexpr uint8_t kOriginCarved = 4;

class tagUnknownFormatFileInfoEx : public tagFileInfo {
 public:
  tagUnknownFormatFileInfoEx() { origin = kOriginCarved; }

  uint32_t attributes() const override { return attribute_word; }
  // Carved files have no times: the host receives empty texts.
  void times(char16_t*, char16_t*, char16_t*) const override {}
  // Shares the name object and copies the run; the kind is not copied.
  std::shared_ptr<tagFileInfo> clone() const override;

  uint32_t attribute_word = 0;
  int32_t kind = 0;  // the content kind of the signature sector
};

}  // namespace kr
