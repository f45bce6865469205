#include "engine/deep/carved_record.h"

namespace kr {

std::shared_ptr<tagFileInfo> tagUnknownFormatFileInfoEx::clone() const {
  auto copy = std::make_shared<tagUnknownFormatFileInfoEx>();
  copy_common_to(*copy);
  copy->attribute_word = attribute_word;
  return copy;
}

}  // namespace kr
