// Which converter filter previews a document: the table from a document's
// extension to the kind of document LibreOffice opens it as. There is no
// shell association to ask; an extension outside the table has no preview.
#pragma once

#include <optional>
#include <string_view>

namespace vq::office {

enum class DocumentKind { text, spreadsheet, presentation };

// .doc/.docx text, .xls/.xlsx spreadsheet, .ppt/.pptx presentation; the
// extension with its dot, compared ignoring case. Nothing for any other.
std::optional<DocumentKind> document_kind(std::u16string_view extension);

// The converter's PDF export filter for that kind ("writer_pdf_Export", ...).
const char* pdf_export_filter(DocumentKind kind);

}  // namespace vq::office
