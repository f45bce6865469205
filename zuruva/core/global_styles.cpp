#include "zuruva/core/global_styles.h"

#include "platform/text/hex_digit.h"
#include "zuruva/core/fonts.h"
#include "zuruva/core/hash_name.h"
#include "zuruva/core/value_syntax.h"

namespace zuruva {
namespace {

struct StyleTables {
  std::map<uint32_t, ARGB> colors;
  std::map<uint32_t, std::u16string> themes;
};

StyleTables& Tables() {
  static StyleTables tables;
  return tables;
}

std::u16string AttributeOrEmpty(const XmlElement& e, std::u16string_view name) {
  return e.Attribute(name).value_or(u"");
}

int IntAttribute(const XmlElement& e, std::u16string_view name) { return StrToInt(AttributeOrEmpty(e, name).c_str()); }

}  // namespace

// The first character (the '#' of #AARRGGBB) is skipped unchecked; the rest
// is hexadecimal like wcstoul, clamped to 32 bits.
ARGB ParseColorValue(const std::u16string& value) {
  if (value.empty())
    return 0;
  uint64_t v = 0;
  for (size_t i = 1; i < value.size(); ++i) {
    const int digit = vq::text::hex_digit_value(value[i]);
    if (digit < 0)
      break;
    v = std::min<uint64_t>(v * 16 + static_cast<uint64_t>(digit), 0x1FFFFFFFFull);
  }
  return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ARGB>(v);
}

int LoadGlobal() {
  XmlDocument doc;
  const int result = LoadXmlDocument(u"global.xml", doc);
  if (result != 0)
    return result;
  for (const XmlElement& child : doc.Root().Children()) {
    const std::u16string tag = child.Tag();
    if (tag == u"Font")
      AddFont(child);
    else if (tag == u"Color")
      AddColor(child);
    else if (tag == u"Theme")
      AddTheme(child);
  }
  return 0;
}

int AddFont(const XmlElement& e) {
  const std::u16string id = AttributeOrEmpty(e, u"id");
  const std::u16string face = AttributeOrEmpty(e, u"name");
  return DefineFont(id.c_str(), face.c_str(), IntAttribute(e, u"size"), IntAttribute(e, u"bold"),
                    IntAttribute(e, u"underline"), IntAttribute(e, u"strikeout"), IntAttribute(e, u"italic"),
                    IntAttribute(e, u"default"));
}

int AddColor(const XmlElement& e) {
  const uint32_t key = HashName(AttributeOrEmpty(e, u"name"));
  return Tables().colors.try_emplace(key, ParseColorValue(AttributeOrEmpty(e, u"value"))).second ? 0 : 2;
}

int AddTheme(const XmlElement& e) {
  const uint32_t key = HashName(AttributeOrEmpty(e, u"name"));
  if (Tables().themes.contains(key))
    return 2;
  std::u16string list;
  for (size_t i = 0;; ++i) {
    const auto attribute = e.AttributeAt(i);
    if (!attribute)
      break;
    if (attribute->first == u"name")
      continue;
    list += u" " + attribute->first + u"=\"" + attribute->second + u"\"";
  }
  if (!list.empty())
    list.erase(0, 1);
  Tables().themes.emplace(key, std::move(list));
  return 0;
}

ARGB GetColor(const char16_t* name) {
  if (name == nullptr)
    return 0;
  const auto it = Tables().colors.find(HashName(name));
  return it == Tables().colors.end() ? 0 : it->second;
}

std::u16string GetTheme(const char16_t* name) {
  if (name == nullptr)
    return {};
  const auto it = Tables().themes.find(HashName(name));
  return it == Tables().themes.end() ? std::u16string() : it->second;
}

ColorInfo ParseColorInfo(const char16_t* text) {
  ColorInfo info;
  if (text == nullptr)
    return info;
  info.text = text;
  ParseAttributeList(text, [&info](const std::u16string& key, const std::u16string& value) {
    if (key == u"color")
      info.color = value;
    else if (key == u"color1")
      info.color1 = value;
    else if (key == u"color2")
      info.color2 = value;
    else if (key == u"mode")
      info.mode = StrToInt(value.c_str());
    else if (key == u"dest")
      info.dest = ParseRect(value.c_str());
    else if (key == u"round")
      info.round = ParseRect(value.c_str());
    else if (key == u"padding")
      info.padding = ParseRect(value.c_str());
  });
  if (info.color.empty() && (info.color1.empty() || info.color2.empty()))
    info.color = info.text;
  return info;
}

const ColorInfo* StateColors::Find(int state) const {
  const auto it = states_.find(state);
  return it == states_.end() ? nullptr : &it->second;
}

bool StateColors::HasHot() {
  const auto it = states_.find(1);
  if (it == states_.end()) {
    states_.emplace(1, ColorInfo{});
    return false;
  }
  return !it->second.text.empty();
}

}  // namespace zuruva
