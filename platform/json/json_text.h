// JSON texts from outside the program: a page's, a server's, another
// process's or a file's. jsoncpp reports most bad texts and throws for some
// (nesting deeper than its stack limit, for one); here every failure,
// reported or thrown, gives the same answer: the text is no JSON. Any
// thread; no state.
#pragma once

#include <json/reader.h>
#include <json/value.h>

#include <string_view>

namespace vq::json {

// jsoncpp's reader with its defaults (comments allowed, a value followed by
// other text accepted, 1,000 levels of nesting at most), comments not kept.
// False, with `out` null, for a text that is no JSON.
[[nodiscard]] bool parse_text(std::string_view text, Json::Value* out);
// The same with the reader's settings given (jsoncpp's CharReaderBuilder).
[[nodiscard]] bool parse_text(std::string_view text, const Json::CharReaderBuilder& reader, Json::Value* out);

}  // namespace vq::json
