#include "officeviewer/document_kinds.h"

#include "platform/text/utf.h"

namespace vq::office {

std::optional<DocumentKind> document_kind(std::u16string_view extension) {
  struct Entry {
    std::u16string_view extension;
    DocumentKind kind;
  };
  static constexpr Entry kTable[] = {
      {u".doc", DocumentKind::text},         {u".docx", DocumentKind::text},
      {u".xls", DocumentKind::spreadsheet},  {u".xlsx", DocumentKind::spreadsheet},
      {u".ppt", DocumentKind::presentation}, {u".pptx", DocumentKind::presentation},
  };
  for (const Entry& e : kTable) {
    if (text::equals_ignore_case(extension, e.extension))
      return e.kind;
  }
  return std::nullopt;
}

const char* pdf_export_filter(DocumentKind kind) {
  switch (kind) {
    case DocumentKind::text: return "writer_pdf_Export";
    case DocumentKind::spreadsheet: return "calc_pdf_Export";
    case DocumentKind::presentation: return "impress_pdf_Export";
  }
  return "writer_pdf_Export";
}

}  // namespace vq::office
