// krtool's side of the engine boundary: loads libKr.so by path, implements
// the host callbacks and the scan controller, and prints what the engine
// reports as JSON lines. One engine per process; callbacks arrive on the
// calling thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/kr_api.h"
#include "tools/krtool/json_out.h"

namespace krtool {

class Controller : public controllerimpl {
 public:
  bool is_cancelled() override { return cancelled.load(); }
  void notify() override {}
  void cancel() override { cancelled = true; }
  std::atomic<bool> cancelled{false};
};

struct ReportedFile {
  void* context = nullptr;
  bool deleted = false;
  bool carved = false;  // found by content: a name, but no folder or volume
  int status = 0;       // the directory_status it was first reported with
};

class EngineHost {
 public:
  // Loads the library and calls initialize; false with a message on failure.
  bool load(const std::string& library_path, std::string* error);
  ~EngineHost();

  EngineApi& api() { return api_; }

  // Scans one opened volume, printing its reports. Returns start_scan's result.
  bool scan(volume_handle* volume, const std::u16string& path, bool answer_deep);

  // What the last scans reported (only when keep_files is set: a recovery
  // needs the list, a listing does not).
  std::vector<ReportedFile> files;
  bool keep_files = false;
  uint64_t file_count = 0, folder_count = 0, deleted_count = 0;
  bool print_records = true;
  bool print_logs = false;
  // The error number the last recovery ended with (0 for success).
  int last_recovery_error = 0;

 private:
  static void on_notify(int event, float value);
  static int on_data(int operation, int status, void* record);
  static void* on_alloc(uint32_t size);
  static void on_free(void* block);
  static void on_log(const char16_t* line);
  static void on_host_error(int code);
  static int on_waitfor_deep_scan();

  // A folder's path, as item_path would give it: the host builds it from the
  // folder records (item_path answers files only), walking up the parents
  // it keeps.
  std::u16string folder_path(const host_fileinfo& record);

  // A folder reported so far: its parent's context and its name. Paths are
  // built when asked, so a chain of N folders keeps N names, not N paths.
  struct FolderRef {
    void* parent = nullptr;
    std::u16string name;
  };

  void* library_ = nullptr;
  HostCallbacks callbacks_{};
  EngineApi api_{};
  volume_handle* current_ = nullptr;
  int deep_answer_ = 0;
  std::u16string root_name_;  // first component of the scan path ("C:")
  std::unordered_map<void*, FolderRef> folders_;
  std::u16string path_buffer_ = std::u16string(1024, u'\0');  // item_path's answers
  JsonLine record_line_;                                      // one line per record, reused
};

// The controller every operation of this process polls; SIGINT cancels it.
Controller& process_controller();
void install_interrupt_handler();

}  // namespace krtool
