#include "officeviewer/preview_worker.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "officeviewer/document_content.h"
#include "officeviewer/document_kinds.h"
#include "officeviewer/job_folder.h"
#include "officeviewer/pdf_document.h"
#include "officeviewer/viewer_settings.h"
#include "platform/text/utf.h"
#include "platform/window/message_queue.h"
#include "platform/window/paint.h"
#include "platform/window/window.h"

namespace vq::office {

namespace {

using namespace vq::win;

// What the worker copies out of the job when it takes it.
struct Taken {
  uint64_t token = 0;
  uint32_t message = 0;
  Hwnd target;
  std::u16string path;
  std::u16string extension;
  StreamRef stream;
};

// The document as a file the converter can read, or nothing.
std::optional<std::string> document_file(const Taken& job, const JobFolder& folder, uint64_t limit) {
  if (!job.path.empty()) {
    std::error_code error;
    // An absolute path: the converter never takes it for an option or a URL.
    const std::string path = std::filesystem::absolute(text::to_utf8(job.path), error).string();
    if (error || !std::filesystem::is_regular_file(path, error))
      return std::nullopt;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > limit)
      return std::nullopt;
    return path;
  }
  // The extension is one of the table's (document_kind), so the name is safe.
  const std::string copy = folder / ("document" + text::to_utf8(job.extension));
  if (copy_stream_to_new_file(job.stream.get(), copy, limit) != CopyOutcome::copied)
    return std::nullopt;
  return copy;
}

// Runs the converter, which the window may end meanwhile; the PDF, if any.
std::optional<std::string> convert(PreviewJob& job, const ConversionRequest& request, std::chrono::milliseconds limit) {
  std::shared_ptr<Conversion> conversion = Conversion::start(request);
  if (!conversion)
    return std::nullopt;
  {
    std::lock_guard lock(job.lock);
    if (!job.target) {
      conversion->end();
      return std::nullopt;
    }
    job.conversion = conversion;
  }
  const bool in_time = conversion->wait(limit);
  {
    std::lock_guard lock(job.lock);
    job.conversion.reset();
    if (!job.target)
      return std::nullopt;
  }
  if (!in_time)
    return std::nullopt;
  return converted_pdf(request.job_folder);
}

void render_wanted(const PreviewJob& job, const PdfDocument& document, Hwnd target) {
  for (const PageCanvas::Wanted& wanted : job.canvas->wanted()) {
    job.canvas->put(wanted.index, wanted.width, document.render(wanted.index, wanted.width));
    invalidate_rect(target, nullptr, false);
  }
}

// Until WM_QUIT: renders again when the window asks.
void run_shown_preview(const PreviewJob& job, const PdfDocument& document, const Taken& taken) {
  Msg msg;
  while (get_message(&msg, Hwnd{}, 0, 0) > 0) {
    const bool ours = !msg.hwnd && msg.wparam == token_word(taken.token);
    if (ours && (msg.message == WM_SIZE || msg.message == kRenderPagesMessage)) {
      render_wanted(job, document, taken.target);
      continue;
    }
    translate_message(&msg);
    dispatch_message(&msg);
  }
}

// Steps 1 to 4; true when the preview was on screen.
bool show_document(PreviewJob& job, const Taken& taken) {
  const std::optional<DocumentKind> kind = document_kind(taken.extension);
  if (!kind)
    return false;
  const ViewerSettings settings = ViewerSettings::Load();
  const std::unique_ptr<JobFolder> folder = JobFolder::create();
  if (!folder)
    return false;
  const std::optional<std::string> input = document_file(taken, *folder, settings.document_limit);
  if (!input || file_document_content(*input) == DocumentContent::other)
    return false;
  const ConversionRequest request{settings.converter, *input, *kind, folder->path()};
  const std::optional<std::string> pdf = convert(job, request, settings.conversion_limit);
  if (!pdf)
    return false;
  const std::unique_ptr<PdfDocument> document = PdfDocument::load(*pdf);
  if (!document)
    return false;
  job.canvas->set_pages(document->pages());
  render_wanted(job, *document, taken.target);
  {
    // A window destroyed before now posted no WM_QUIT: no loop then.
    std::lock_guard lock(job.lock);
    if (!job.target)
      return false;
    job.running = true;
  }
  post_message(taken.target, kShowPreviewMessage, 0, 0);
  if (const Hwnd previewer = get_parent(taken.target))
    post_message(previewer, taken.message, token_word(taken.token), 0);
  run_shown_preview(job, *document, taken);
  std::lock_guard lock(job.lock);
  job.running = false;
  return true;
}

void run_preview(PreviewJob& job) {
  Taken taken;
  {
    std::lock_guard lock(job.lock);
    taken = Taken{job.token, job.message, job.target, job.path, job.extension, job.stream};
  }
  if (!taken.target)
    return;
  const bool shown = show_document(job, taken);
  Hwnd previewer;
  {
    std::lock_guard lock(job.lock);
    previewer = job.target ? get_parent(job.target) : job.previewer;
  }
  // (A null window would mean this thread.)
  if (previewer)
    post_message(previewer, taken.message, token_word(taken.token), shown ? 0 : 1);
}

}  // namespace

void run_preview_worker(std::shared_ptr<PreviewJob> job) {
  // The queue must exist before the window can post to this thread.
  Msg msg;
  peek_message(&msg, Hwnd{}, 0, 0, PM_NOREMOVE);
  {
    std::lock_guard lock(job->lock);
    job->worker_thread = get_current_thread_id();
  }
  for (;;) {
    {
      std::unique_lock lock(job->lock);
      job->event.wait(lock, [&] { return job->signalled || job->quit; });
      if (job->quit)
        break;
      job->signalled = false;
    }
    run_preview(*job);
  }
}

}  // namespace vq::office
