// Whether a document's bytes are an Office document at all, before the
// converter sees them.
//
// The converter opens whatever it is given: bytes that none of its document
// filters takes become a text document (random bytes a page of mojibake,
// zeros or an empty file a blank page), which a preview would show as the
// document. The six kinds come in two containers: the XML formats in a ZIP
// archive, whose damage the converter finds itself, and the binary formats
// in a compound file, whose root storage holds the stream of Word, Excel or
// PowerPoint. Bytes in neither are no document. Either container is taken
// for any of the six extensions, since the converter follows the content
// (a workbook named .doc still shows as a workbook).
//
// Pure functions of the bytes; the compound file's structures are outside
// input: every sector number, chain and tree walk is bounded by the file.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vq::office {

enum class DocumentContent {
  zip_package,        // a ZIP archive (.docx, .xlsx, .pptx)
  compound_document,  // a compound file with a Word, Excel or PowerPoint stream
  other,              // anything else: not previewed
};

DocumentContent document_content(std::span<const uint8_t> bytes);

// The content of the file at `path`; other when it cannot be read or is empty.
DocumentContent file_document_content(const std::string& path);

}  // namespace vq::office
