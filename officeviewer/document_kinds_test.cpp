#include "officeviewer/document_kinds.h"

#include <gtest/gtest.h>

#include <string>

namespace vq::office {
namespace {

TEST(DocumentKinds, EachSupportedExtensionHasItsKindAndFilter) {
  struct Case {
    std::u16string extension;
    std::optional<DocumentKind> kind;
    std::string filter;
  };
  const Case cases[] = {
      {u".doc", DocumentKind::text, "writer_pdf_Export"},
      {u".DOCX", DocumentKind::text, "writer_pdf_Export"},
      {u".xls", DocumentKind::spreadsheet, "calc_pdf_Export"},
      {u".Xlsx", DocumentKind::spreadsheet, "calc_pdf_Export"},
      {u".ppt", DocumentKind::presentation, "impress_pdf_Export"},
      {u".pptx", DocumentKind::presentation, "impress_pdf_Export"},
      {u"docx", std::nullopt, ""},  // the dot belongs to it
      {u".odt", std::nullopt, ""},
      {u".docx/../x", std::nullopt, ""},
      {u"", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.extension.begin(), c.extension.end()));
    EXPECT_EQ(document_kind(c.extension), c.kind);
    if (c.kind) {
      EXPECT_EQ(pdf_export_filter(*c.kind), c.filter);
    }
  }
}

}  // namespace
}  // namespace vq::office
