// XML documents of the skin (layouts, "global.xml") and the small reader the
// framework needs of them: the root element, child elements in document
// order, tag names, and attributes by index and by name. Text is UTF-16 at
// this interface; documents are parsed by pugixml, which expands no entities
// of its own, so a damaged or hostile document costs no more than its size.
#pragma once

#include <pugixml.hpp>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zuruva {

class XmlElement {
 public:
  XmlElement() = default;
  explicit XmlElement(pugi::xml_node node) : node_(node) {}

  explicit operator bool() const { return static_cast<bool>(node_); }
  std::u16string Tag() const;
  // Child elements in document order (text and comments are skipped).
  std::vector<XmlElement> Children() const;
  size_t AttributeCount() const;
  // The n-th attribute's name and value; nullopt past the last.
  std::optional<std::pair<std::u16string, std::u16string>> AttributeAt(size_t index) const;
  // Every attribute's name and value in document order, in one pass.
  std::vector<std::pair<std::u16string, std::u16string>> Attributes() const;
  // The value of a named attribute (names compare exactly); nullopt when absent.
  std::optional<std::u16string> Attribute(std::u16string_view name) const;

 private:
  pugi::xml_node node_;
};

class XmlDocument {
 public:
  bool LoadText(std::u16string_view text);
  bool LoadBytes(std::span<const uint8_t> utf8);
  bool LoadFile(const std::string& disk_path);
  XmlElement Root() const;
  // The document itself, whose only child element is the root.
  XmlElement Top() const;

 private:
  pugi::xml_document doc_;
};

// 0 loaded, 1 null path, 3 not found or not well-formed. A path starting
// with "<" is the document itself. Otherwise the path is relative to the
// theme directory: with an archive open its item is tried first, then (no
// archive, or no such item) the disk.
int LoadXmlDocument(const char16_t* path, XmlDocument& doc);

}  // namespace zuruva
