// The outside previewer program (Glance, in the program folder): how the
// main program starts it and hands it requests.
//
// It is started from an argument vector, never a shell line, so a path with
// blanks stays one argument. Request files are JSON texts in the user's
// private temporary folder, made with mode 0600 under a fresh name
// ("preview" and six random characters). The previewer reads a file after it
// has started, so a file stays until the next request (which removes the
// files of the earlier ones) or until RemoveRequestFiles at exit.
//
// A previewer that is already running shows a thumbnail window (class
// "_NUV_SELECT_REC_FOLDER_WND_CLASS_", in this or another process of the
// user); thumbnail requests go to it through the named shared memory
// "VaultiqMainThumbRenderIpcFM", announced by message 0x1403 with the
// text's byte length. The block stays until the next request replaces it.
//
// Any thread; calls are serialised by one lock. Failures are silent, as the
// previewer's absence is to the user.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/system_utils.h"
#include "mainapp/scancore/main_window_messages.h"

inline constexpr char16_t kThumbnailMappingName[] = u"VaultiqMainThumbRenderIpcFM";
inline constexpr uint32_t WM_THUMB_RENDER_REQUEST = 0x1403;

class Previewer {
 public:
  static Previewer& GetInstance();
  Previewer();
  ~Previewer();

  // Tests point it at a stand-in program.
  void SetProgramPath(std::u16string path);
  bool ProgramExists() const;
  // Starts the program with `arguments`; its outcome is not looked at.
  void Start(const std::vector<std::u16string>& arguments);
  // A new request file holding `text` (the files of earlier requests go
  // first); empty when none can be made.
  std::u16string WriteRequestFile(std::string_view text);
  void RemoveRequestFiles();
  // True when a running previewer's thumbnail window was handed `text`.
  bool SendToThumbnailWindow(std::string_view text);

 private:
  void RemoveRequestFilesLocked();

  mutable std::mutex lock_;
  std::u16string program_;
  std::vector<std::string> request_files_;
  SharedMemory mapping_;
};
