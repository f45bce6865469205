#include "mainapp/scancore/previewer.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/app_paths.h"
#include "platform/fd/fd_io.h"
#include "platform/fd/file.h"
#include "platform/fd/unique_fd.h"
#include "platform/folders/folders.h"
#include "platform/text/utf.h"
#include "platform/window/message_queue.h"
#include "platform/window/remote_window.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"

Previewer& Previewer::GetInstance() {
  static Previewer instance;
  return instance;
}

Previewer::Previewer() : program_(GetProgramFilePath(u"Glance")) {}

Previewer::~Previewer() { RemoveRequestFiles(); }

void Previewer::SetProgramPath(std::u16string path) {
  std::lock_guard lock(lock_);
  program_ = std::move(path);
}

bool Previewer::ProgramExists() const {
  std::lock_guard lock(lock_);
  return !program_.empty() && vq::platform::is_regular_file(vq::text::to_utf8(program_));
}

void Previewer::Start(const std::vector<std::u16string>& arguments) {
  std::u16string program;
  {
    std::lock_guard lock(lock_);
    program = program_;
  }
  RunProcessAndWait(program, arguments, vq::win::SW_SHOW, 0, nullptr);
}

std::u16string Previewer::WriteRequestFile(std::string_view text) {
  std::lock_guard lock(lock_);
  RemoveRequestFilesLocked();
  const std::string folder = vq::platform::private_temp_folder();
  if (folder.empty())
    return {};
  vq::platform::Result<vq::platform::UniqueFile> file = vq::platform::create_unique_file(folder + "/preview", "");
  if (!file)
    return {};
  request_files_.push_back(file->path);
  // A file that could not be written whole is still handed over, as an
  // empty one would be: the previewer then shows nothing.
  (void)vq::platform::write_all(file->fd.get(), text.data(), text.size());
  return vq::text::from_utf8(file->path);
}

void Previewer::RemoveRequestFiles() {
  std::lock_guard lock(lock_);
  RemoveRequestFilesLocked();
}

void Previewer::RemoveRequestFilesLocked() {
  std::error_code ignored;
  for (const std::string& path : request_files_)
    std::filesystem::remove(path, ignored);
  request_files_.clear();
}

bool Previewer::SendToThumbnailWindow(std::string_view text) {
  const vq::win::Hwnd local = vq::win::find_window(kThumbnailWindowClass, nullptr);
  const vq::win::RemoteWindow remote =
      local ? vq::win::RemoteWindow{} : vq::win::find_remote_window(kThumbnailWindowClass, nullptr);
  if (!local && !remote)
    return false;
  const auto length = static_cast<uint32_t>(text.size());
  if (length == 0)
    return true;
  std::lock_guard lock(lock_);
  void* view = mapping_.Create(length, kThumbnailMappingName) ? mapping_.Map() : nullptr;
  if (!view)
    return true;  // the window exists; a failed mapping is silent
  std::memcpy(view, text.data(), length);
  const auto lparam = static_cast<vq::win::LParam>(length);
  if (local)
    vq::win::post_message(local, WM_THUMB_RENDER_REQUEST, 0, lparam);
  else
    vq::win::remote_post_message(remote, WM_THUMB_RENDER_REQUEST, 0, lparam);
  return true;
}
