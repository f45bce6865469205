#include "zuruva/core/skin_errors.h"

#include <algorithm>

#include "platform/logfile/log_file.h"
#include "zuruva/core/value_syntax.h"

namespace zuruva {
namespace {

SkinErrorSink& Sink() {
  static SkinErrorSink sink;
  return sink;
}

// Whether `count` integers follow each other with one separator character
// between neighbours and nothing after the last.
bool IsNumberList(const char16_t* text, int count) {
  if (text == nullptr)
    return false;
  const char16_t* p = text;
  for (int i = 0; i < count; ++i) {
    const char16_t* end = nullptr;
    StrToInt(p, &end);
    if (end == p)
      return false;
    p = end;
    if (i + 1 < count) {
      if (*p == u'\0')
        return false;
      ++p;
    }
  }
  return *p == u'\0';
}

void ReportBadValue(std::u16string_view name, const char16_t* value, std::u16string_view expected) {
  std::u16string line = u"attribute \"";
  line.append(name);
  line += u"\" expects ";
  line.append(expected);
  line += u", not \"";
  line += value != nullptr ? value : u"";
  line += u"\"";
  ReportSkinError(line);
}

int ClampReported(std::u16string_view name, const char16_t* value, int number) {
  const int clamped = ClampGeometry(number);
  if (clamped != number)
    ReportBadValue(name, value, u"a size within 1000000 pixels");
  return clamped;
}

}  // namespace

void ReportSkinError(std::u16string_view what) {
  if (Sink()) {
    Sink()(what);
    return;
  }
  std::u16string line = u"zuruva: ";
  line.append(what);
  line += u'\n';
  vq::platform::write_debug_output(line);
}

void SetSkinErrorSinkForTesting(SkinErrorSink sink) { Sink() = std::move(sink); }

int ClampGeometry(int value) { return std::clamp(value, -kMaxGeometry, kMaxGeometry); }

int ReadIntValue(std::u16string_view name, const char16_t* value) {
  if (!IsNumberList(value, 1))
    ReportBadValue(name, value, u"a number");
  return StrToInt(value);
}

int ReadGeometryValue(std::u16string_view name, const char16_t* value) {
  return ClampReported(name, value, ReadIntValue(name, value));
}

Rect ReadRectValue(std::u16string_view name, const char16_t* value) {
  if (!IsNumberList(value, 4))
    ReportBadValue(name, value, u"four numbers");
  Rect r = ParseRect(value);
  r.left = ClampReported(name, value, r.left);
  r.top = ClampReported(name, value, r.top);
  r.right = ClampReported(name, value, r.right);
  r.bottom = ClampReported(name, value, r.bottom);
  return r;
}

Size ReadSizeValue(std::u16string_view name, const char16_t* value) {
  if (!IsNumberList(value, 2))
    ReportBadValue(name, value, u"two numbers");
  Size s = ParseSize(value);
  s.cx = ClampReported(name, value, s.cx);
  s.cy = ClampReported(name, value, s.cy);
  return s;
}

}  // namespace zuruva
