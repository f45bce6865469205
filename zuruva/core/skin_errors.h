// Damage found in skin content (layouts, themes, attribute values), and the
// checked readers of attribute numbers.
//
// A skin can be damaged, so what the framework cannot use is reported as
// one line on the debug output (stderr) and the framework goes on with what
// it can use. The readers keep the designed reading (digits as far as they
// go, 0 when there are none) and only add the report.
//
// Geometry (sizes, margins, paddings, radii, offsets) read from attributes is
// limited to +-kMaxGeometry design pixels, far beyond any screen, so that the
// sums layouts make of many of them stay within 32 bits. UI thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "zuruva/core/basics.h"

namespace zuruva {

inline constexpr int kMaxGeometry = 1000000;

// One line "zuruva: <what>" on the debug output, or to the test sink.
void ReportSkinError(std::u16string_view what);
// Tests catch the reports; an empty function restores the debug output.
using SkinErrorSink = std::function<void(std::u16string_view)>;
void SetSkinErrorSinkForTesting(SkinErrorSink sink);

// A decimal integer as StrToInt reads it; reports text that is not exactly
// an optionally signed number (blanks before it allowed).
int ReadIntValue(std::u16string_view name, const char16_t* value);
// ReadIntValue limited to +-kMaxGeometry.
int ReadGeometryValue(std::u16string_view name, const char16_t* value);
// Four or two integers as ParseRect / ParseSize read them, each limited to
// +-kMaxGeometry; reports text of another shape.
Rect ReadRectValue(std::u16string_view name, const char16_t* value);
Size ReadSizeValue(std::u16string_view name, const char16_t* value);
int ClampGeometry(int value);

}  // namespace zuruva
