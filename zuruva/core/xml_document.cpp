#include "zuruva/core/xml_document.h"

#include <fstream>
#include <iterator>

#include "platform/text/utf.h"
#include "zuruva/core/framework.h"
#include "zuruva/core/skin_archive.h"
#include "zuruva/core/skin_path.h"

namespace zuruva {
namespace {

constexpr unsigned kParseOptions = pugi::parse_default;

}  // namespace

std::u16string XmlElement::Tag() const { return vq::text::from_utf8(node_.name()); }

std::vector<XmlElement> XmlElement::Children() const {
  std::vector<XmlElement> children;
  for (pugi::xml_node child = node_.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element)
      children.emplace_back(child);
  }
  return children;
}

size_t XmlElement::AttributeCount() const {
  size_t n = 0;
  for (pugi::xml_attribute a = node_.first_attribute(); a; a = a.next_attribute())
    ++n;
  return n;
}

std::optional<std::pair<std::u16string, std::u16string>> XmlElement::AttributeAt(size_t index) const {
  pugi::xml_attribute a = node_.first_attribute();
  for (size_t i = 0; a && i < index; ++i)
    a = a.next_attribute();
  if (!a)
    return std::nullopt;
  return std::make_pair(vq::text::from_utf8(a.name()), vq::text::from_utf8(a.value()));
}

std::vector<std::pair<std::u16string, std::u16string>> XmlElement::Attributes() const {
  std::vector<std::pair<std::u16string, std::u16string>> all;
  for (pugi::xml_attribute a = node_.first_attribute(); a; a = a.next_attribute())
    all.emplace_back(vq::text::from_utf8(a.name()), vq::text::from_utf8(a.value()));
  return all;
}

std::optional<std::u16string> XmlElement::Attribute(std::u16string_view name) const {
  const pugi::xml_attribute a = node_.attribute(vq::text::to_utf8(name).c_str());
  if (!a)
    return std::nullopt;
  return vq::text::from_utf8(a.value());
}

bool XmlDocument::LoadText(std::u16string_view text) {
  const std::string utf8 = vq::text::to_utf8(text);
  return doc_.load_buffer(utf8.data(), utf8.size(), kParseOptions, pugi::encoding_utf8).status == pugi::status_ok;
}

bool XmlDocument::LoadBytes(std::span<const uint8_t> utf8) {
  return doc_.load_buffer(utf8.data(), utf8.size(), kParseOptions, pugi::encoding_utf8).status == pugi::status_ok;
}

bool XmlDocument::LoadFile(const std::string& disk_path) {
  std::ifstream in(disk_path, std::ios::binary);
  if (!in)
    return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0 || static_cast<uint64_t>(size) > SkinArchive::kMaxItemBytes)
    return false;
  in.seekg(0);
  std::string bytes(static_cast<size_t>(size), '\0');
  if (!in.read(bytes.data(), size))
    return false;
  return doc_.load_buffer(bytes.data(), bytes.size(), kParseOptions, pugi::encoding_auto).status == pugi::status_ok;
}

XmlElement XmlDocument::Root() const { return XmlElement(doc_.document_element()); }

XmlElement XmlDocument::Top() const { return XmlElement(doc_); }

int LoadXmlDocument(const char16_t* path, XmlDocument& doc) {
  if (path == nullptr)
    return 1;
  const std::u16string_view p(path);
  if (!p.empty() && p.front() == u'<')
    return doc.LoadText(p) ? 0 : 3;
  const std::u16string full = GetThemeDir() + std::u16string(p);
  if (HasResourceZip() && HasZipItem(full.c_str())) {
    const auto block = LoadResourceData(full.c_str());
    return block && doc.LoadBytes(*block) ? 0 : 3;
  }
  const std::u16string disk = IsAbsoluteSkinPath(p) ? std::u16string(p) : full;
  return doc.LoadFile(DiskPath(disk)) ? 0 : 3;
}

}  // namespace zuruva
