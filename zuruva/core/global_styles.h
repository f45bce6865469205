// The skin's shared styling from "global.xml" in the theme directory:
// named fonts (fonts.h), named colours and named themes (bundles of control
// attributes), and the colour value syntax controls use (ColorInfo).
//
// Every child of the root is looked at in order; "Font", "Color" and
// "Theme" are taken (tags compare exactly), everything else is ignored. For
// each kind the first definition of a name (by its hash) wins. Filled once
// by Init; colours and themes are never cleared. UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "zuruva/core/basics.h"
#include "zuruva/core/xml_document.h"

namespace zuruva {

// Loads "global.xml" through LoadXmlDocument and walks it; the loader's
// result (0 when the document loaded).
int LoadGlobal();
// Store the current element; 0 stored, 2 the name was already defined.
int AddFont(const XmlElement& element);
int AddColor(const XmlElement& element);
int AddTheme(const XmlElement& element);

// The ARGB of a colour name; 0 for a null or unknown name.
ARGB GetColor(const char16_t* name);
// A "Color" value: "#AARRGGBB"; six digits leave the alpha 0.
ARGB ParseColorValue(const std::u16string& value);
// A theme's attribute list (name="value" pairs separated by single spaces);
// empty for a null or unknown name.
std::u16string GetTheme(const char16_t* name);

// A colour attribute value: a colour name, or a key list of a plain colour
// or a gradient with an optional area.
struct ColorInfo {
  std::u16string text;
  std::u16string color;
  std::u16string color1;
  std::u16string color2;
  int mode = 0;
  Rect dest;
  Rect round;
  Rect padding;

  bool IsGradient() const { return !color1.empty() && !color2.empty(); }
};
ColorInfo ParseColorInfo(const char16_t* text);

// A control's colours per state: 0 normal, 1 hot, 2 pushed, 3 disabled.
class StateColors {
 public:
  ColorInfo& operator[](int state) { return states_[state]; }
  const ColorInfo* Find(int state) const;
  // Whether the hot state has a value; adds an empty hot entry when it has none.
  bool HasHot();

 private:
  std::map<int, ColorInfo> states_;
};

}  // namespace zuruva
