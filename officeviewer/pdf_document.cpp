#include "officeviewer/pdf_document.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace vq::office {

namespace {

std::mutex& poppler_lock() {
  static std::mutex mu;
  return mu;
}

// poppler reports what it finds odd in a document on standard error.
void keep_poppler_quiet() {
  static std::once_flag once;
  std::call_once(once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

PageSize shown_size(const poppler::page& page) {
  const poppler::rectf box = page.page_rect(poppler::crop_box);
  const poppler::page::orientation_enum turn = page.orientation();
  const bool sideways = turn == poppler::page::landscape || turn == poppler::page::seascape;
  return sideways ? PageSize{box.height(), box.width()} : PageSize{box.width(), box.height()};
}

bool usable(const PageSize& size) {
  return std::isfinite(size.width) && std::isfinite(size.height) && size.width >= 1 && size.height >= 1 &&
         size.width <= 1e6 && size.height <= 1e6;
}

}  // namespace

PdfDocument::PdfDocument(std::unique_ptr<poppler::document> document, std::vector<PageSize> sizes)
    : document_(std::move(document)), sizes_(std::move(sizes)) {}

PdfDocument::~PdfDocument() {
  std::lock_guard lock(poppler_lock());
  document_.reset();
}

std::unique_ptr<PdfDocument> PdfDocument::load(const std::string& path) {
  keep_poppler_quiet();
  std::lock_guard lock(poppler_lock());
  std::unique_ptr<poppler::document> document(poppler::document::load_from_file(path));
  if (!document || document->is_locked() || document->pages() <= 0)
    return nullptr;
  std::vector<PageSize> sizes;
  for (int i = 0; i < document->pages(); ++i) {
    std::unique_ptr<poppler::page> page(document->create_page(i));
    const PageSize size = page ? shown_size(*page) : PageSize{};
    // A page poppler cannot size is shown as a blank letter-sized sheet.
    sizes.push_back(usable(size) ? size : PageSize{612, 792});
  }
  return std::unique_ptr<PdfDocument>(new PdfDocument(std::move(document), std::move(sizes)));
}

std::shared_ptr<const PageImage> PdfDocument::render(int index, int32_t width) const {
  if (index < 0 || static_cast<size_t>(index) >= sizes_.size() || width <= 0)
    return nullptr;
  const PageSize size = sizes_[static_cast<size_t>(index)];
  double scale = std::min<double>(width, kMaxPageSide) / size.width;
  scale = std::min(scale, kMaxPageSide / size.height);
  scale = std::min(scale, std::sqrt(static_cast<double>(kMaxPagePixels) / (size.width * size.height)));
  std::lock_guard lock(poppler_lock());
  std::unique_ptr<poppler::page> page(document_->create_page(index));
  if (!page)
    return nullptr;
  poppler::page_renderer renderer;
  renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
  renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
  renderer.set_paper_color(0xFFFFFFFF);
  renderer.set_image_format(poppler::image::format_argb32);
  const double dpi = 72.0 * scale;
  const poppler::image image = renderer.render_page(page.get(), dpi, dpi);
  if (!image.is_valid() || image.format() != poppler::image::format_argb32 || image.width() <= 0 ||
      image.height() <= 0) {
    return nullptr;
  }
  auto out = std::make_shared<PageImage>();
  out->width = std::min(image.width(), kMaxPageSide);
  out->height = std::min(image.height(), kMaxPageSide);
  out->pixels.resize(static_cast<size_t>(out->width) * static_cast<size_t>(out->height));
  for (int32_t y = 0; y < out->height; ++y) {
    std::memcpy(&out->pixels[static_cast<size_t>(y) * static_cast<size_t>(out->width)],
                image.const_data() + static_cast<ptrdiff_t>(y) * image.bytes_per_row(),
                static_cast<size_t>(out->width) * 4);
  }
  return out;
}

}  // namespace vq::office
