// A converted document's PDF, read with poppler: its page sizes, and pages
// rendered to pixels at a given width. Owned and used by one preview worker;
// calls into poppler from all workers take one process-wide lock, since its
// global state is not documented as safe across threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace poppler {
class document;
}

namespace vq::office {

// 32-bit premultiplied pixels, one uint32 each (0xAARRGGBB: bytes B, G, R, A
// in memory), rows from the top.
struct PageImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
};

// A page's size in points as it is shown (its rotation applied).
struct PageSize {
  double width = 0;
  double height = 0;
};

// Rendered pages are bounded, whatever the document claims: no side above
// kMaxPageSide pixels and no more than kMaxPagePixels in all.
inline constexpr int32_t kMaxPageSide = 16384;
inline constexpr int64_t kMaxPagePixels = int64_t{32} << 20;

class PdfDocument {
 public:
  // Null when the file is no PDF poppler can read, is locked by a password,
  // or has no page of a usable size.
  static std::unique_ptr<PdfDocument> load(const std::string& path);
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  const std::vector<PageSize>& pages() const { return sizes_; }
  // The page on white paper, `width` pixels wide (within the bounds above);
  // null when poppler cannot render it.
  std::shared_ptr<const PageImage> render(int index, int32_t width) const;

 private:
  PdfDocument(std::unique_ptr<poppler::document> document, std::vector<PageSize> sizes);
  std::unique_ptr<poppler::document> document_;
  std::vector<PageSize> sizes_;
};

}  // namespace vq::office
