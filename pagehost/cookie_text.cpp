#include "pagehost/cookie_text.h"

#include <string_view>

#include "pageipc/host_text.h"
#include "platform/text/split.h"
#include "platform/text/utf.h"

namespace CookieHelper {
namespace {

using pagehost::TrimWhiteSpace;
using vq::text::equals_ignore_ascii_case;

void AppendAttribute(std::u16string& out, std::u16string_view key, const std::u16string& value) {
  if (value.empty())
    return;
  out += u"; ";
  out += key;
  out += u'=';
  out += value;
}

}  // namespace

std::u16string CookieItem::Write() const {
  std::u16string out;
  if (!name.empty())
    out += name + u'=';
  out += value;
  AppendAttribute(out, u"domain", domain);
  AppendAttribute(out, u"path", path);
  AppendAttribute(out, u"expires", expires);
  if (secure)
    out += u"; secure";
  if (httponly)
    out += u"; httponly";
  return out;
}

bool CookieItem::Parse(const std::u16string& text) {
  const std::vector<std::u16string_view> parts = vq::text::split(text, u";", vq::text::EmptyPieces::keep);
  const std::vector<std::u16string_view> first =
      vq::text::split(TrimWhiteSpace(parts[0]), u"=", vq::text::EmptyPieces::keep);
  if (first.size() >= 2) {
    name = first[0];
    value = first[1];
  } else {
    value = first[0];
  }
  for (size_t i = 1; i < parts.size(); ++i) {
    const std::vector<std::u16string_view> pieces =
        vq::text::split(TrimWhiteSpace(parts[i]), u"=", vq::text::EmptyPieces::keep);
    if (pieces.size() >= 2) {
      if (equals_ignore_ascii_case(pieces[0], u"domain"))
        domain = pieces[1];
      else if (equals_ignore_ascii_case(pieces[0], u"path"))
        path = pieces[1];
      else if (equals_ignore_ascii_case(pieces[0], u"expires"))
        expires = pieces[1];
    } else if (equals_ignore_ascii_case(pieces[0], u"secure")) {
      secure = 1;
    } else if (equals_ignore_ascii_case(pieces[0], u"httponly")) {
      httponly = 1;
    }
  }
  return true;
}

std::u16string CookieSet::Write() const {
  std::u16string out;
  for (size_t i = 0; i < items.size(); ++i) {
    out += u"cookie[";
    for (char c : std::to_string(i))
      out += static_cast<char16_t>(c);
    out += u"]: " + items[i].Write() + u'\n';
  }
  return out;
}

bool CookieSet::Parse(const std::u16string& text) {
  for (std::u16string_view line : vq::text::split(text, u"\n", vq::text::EmptyPieces::keep)) {
    const size_t marker = line.find(u"]:");
    if (marker == std::u16string_view::npos || marker + 2 == line.size())
      continue;
    CookieItem item;
    if (item.Parse(std::u16string(line.substr(marker + 2))))
      items.push_back(std::move(item));
  }
  return true;
}

}  // namespace CookieHelper
