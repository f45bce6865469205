// The binary interface of the recovery engine libKr.so, shared by the engine
// and every host that loads it.
//
// The library exports exactly two functions, `initialize` and `shut_down`
// (found with dlsym). Everything else crosses the boundary through two tables
// of plain function pointers: HostCallbacks, which the host owns and fills,
// and EngineApi, which the host owns and `initialize` fills. Both modules are
// built separately, so every layout here is pinned with static_assert.
//
// Entry points run on the calling thread and every callback arrives on that
// thread before the entry point returns; the engine starts no threads. Wide
// text is UTF-16 (char16_t). Item contexts and volume handles are opaque,
// pointer-sized values.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// Scan control, implemented by the host. The engine only calls it; it never
// owns or frees it. The slot order is part of the interface.
struct controllerimpl {
  // Polled in every long loop; true means stop now. May block while paused.
  virtual bool is_cancelled() = 0;
  // Called once a stopped operation has returned.
  virtual void notify() = 0;
  // Requests a stop (the scanners call it when the host answered "stop" to
  // the deep-scan question).
  virtual void cancel() = 0;

 protected:
  ~controllerimpl() = default;
};

struct volume_handle;  // opaque to the host

// Notify events (first argument of HostCallbacks::notify).
enum kr_event : int {
  smart_scan_start = 0,
  smart_scan_abort = 1,
  smart_scan_complete = 2,
  deep_scan_start = 3,
  scan_progress = 4,
  deep_scan_abort = 5,
  deep_scan_complete = 6,
  scan_complete = 7,  // raised by the host, never by the engine
  recovery_begin = 8,
  recovery_complete = 9,
  recovery_abort = 10,
  parse_volume_filesystem = 11,
  // Sectors a scan could not read and passed over (a bad sector, a medium
  // that ended early); the value is how many, at one place.
  sectors_unreadable = 12,
};

// Data operations (first argument of HostCallbacks::data).
enum kr_data_op : int {
  data_insert_folder = 1,
  data_update_folder = 2,
  data_insert_file = 256,
  data_insert_found_file = 512,
  data_update_file = 1024,
};

// directory_status values passed beside each record.
enum directory_status : int {
  directory_status_normal = 0,
  directory_status_complete = 1,
  directory_status_path_lost = 2,
  directory_status_name_lost = 3,
  directory_status_deleted = 4,
};

// host_error codes.
enum kr_host_error : int {
  host_error_no_path_component = 1,
  host_error_path_not_found = 2,
  host_error_no_memory = 3,
  host_error_seek = 4,
  host_error_exfat_fat = 5,
  host_error_exfat_bitmap = 6,
  host_error_destination_exists = 7,
};

// Answers of HostCallbacks::waitfor_deep_scan.
enum kr_deep_scan_answer : int {
  deep_scan_answer_finish = 0,  // and anything else not below
  deep_scan_answer_run = 1,
  deep_scan_answer_stop = 2,
};

// fs_kind values.
enum kr_fs_kind : int {
  fs_kind_fat16 = 2,
  fs_kind_fat32 = 3,
  fs_kind_ntfs = 4,
  fs_kind_exfat = 5,
  fs_kind_none = 6,
};

// One result record, allocated by the engine through HostCallbacks::alloc and
// owned by the host once handed over. `name` points into the engine's own
// record and stays valid while the volume is open. Time texts read
// "yyyy/mm/dd hh:mm:ss" (or the date alone, or nothing), zero-terminated.
struct host_fileinfo {
  const char16_t* name;
  char16_t create_time[20];
  char16_t access_time[20];
  char16_t modify_time[20];
  uint32_t attributes;
  uint8_t deleted;
  uint8_t reserved[3];  // not written
  void* context;
  void* parent_context;
};
using host_folderinfo = host_fileinfo;

static_assert(offsetof(host_fileinfo, name) == 0);
static_assert(offsetof(host_fileinfo, create_time) == 8);
static_assert(offsetof(host_fileinfo, access_time) == 48);
static_assert(offsetof(host_fileinfo, modify_time) == 88);
static_assert(offsetof(host_fileinfo, attributes) == 128);
static_assert(offsetof(host_fileinfo, deleted) == 132);
static_assert(offsetof(host_fileinfo, context) == 136);
static_assert(offsetof(host_fileinfo, parent_context) == 144);
static_assert(sizeof(host_fileinfo) == 152);

// Owned by the host and kept alive and unchanged while the engine is in use.
struct HostCallbacks {
  uint32_t size;  // sizeof(HostCallbacks); the engine does not read it
  void (*notify)(int event, float value);
  // Returns -1 when the host cannot place the record because its parent is
  // unknown: the engine then reports the parent first and offers the record
  // once more.
  int (*data)(int operation, int status, void* record);
  void* (*alloc)(uint32_t size);  // always sizeof(host_fileinfo)
  void (*free)(void* block);
  void (*log)(const char16_t* line);
  void (*host_error)(int code);
  // Optional: 1 run the deep scan, 2 stop, anything else finish.
  int (*waitfor_deep_scan)();
};
static_assert(sizeof(HostCallbacks) == 64);
static_assert(offsetof(HostCallbacks, notify) == 8);
static_assert(offsetof(HostCallbacks, waitfor_deep_scan) == 56);

// Owned by the host, filled by `initialize`.
struct EngineApi {
  uint32_t size;  // sizeof(EngineApi); the engine does not read it
  volume_handle* (*open_volume)(char16_t drive_letter, controllerimpl* ctl);
  volume_handle* (*open_disk)(int disk_number, uint64_t* start, uint64_t end, controllerimpl* ctl);
  void (*close_volume)(volume_handle* h);
  bool (*start_scan)(volume_handle* h, const char16_t* path, bool deep, controllerimpl* scan, controllerimpl* recovery);
  bool (*recover_item)(volume_handle* h, void* context, const char16_t* destination);
  uint64_t (*item_size)(void* context);
  int (*fs_kind)(volume_handle* h);
  volume_handle* (*open_descriptor)(int fd_scan, int fd_recovery, int fd_preview, uint64_t* start, uint64_t end,
                                    controllerimpl* ctl);
  int (*volume_descriptors)(volume_handle* h, int* fd_recovery, int* fd_preview);
  uint64_t (*volume_start)(volume_handle* h);
  volume_handle* (*open_raw)(int fd, uint64_t start, uint64_t length);
  const char16_t* (*item_name)(void* context);
  int (*item_extents_json)(volume_handle* h, void* context, char* buffer, uint32_t length);
  int (*item_path)(volume_handle* h, void* context, char16_t* buffer, int count);
  bool (*deep_scan_enabled)(volume_handle* h);
};
static_assert(sizeof(EngineApi) == 128);
static_assert(offsetof(EngineApi, open_volume) == 8);
static_assert(offsetof(EngineApi, deep_scan_enabled) == 120);

// The two exports. `initialize` answers 1 success, 0 host null, -1 a required
// callback (notify, data, alloc, free, log, host_error) null, -2 api null.
using kr_initialize_fn = int (*)(HostCallbacks* host, EngineApi* api);
using kr_shut_down_fn = void (*)();

}  // extern "C"
