#include "yybase/base/exception.h"

#include "platform/text/utf.h"

namespace YY::Base {

Exception::Exception(HRESULT code, std::u16string message)
    : code_(code), message_(std::move(message)), narrow_(vq::text::to_utf8(message_)) {}

}  // namespace YY::Base
