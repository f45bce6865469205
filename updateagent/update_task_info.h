// The value record of one update task: built by an export from its
// arguments, copied into the task servers' tables (which receive the update
// service's answer into their copy), turned into the update request and the
// statistics reports. Plain value; copies are independent. Not shared between
// threads: each thread works on its own copy.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/window/win_types.h"

namespace update_interface_helper {

// Called with (task id, wide text); the text may be null.
using UpdateCallback = std::function<void(unsigned int, const char16_t*)>;

// Package kinds.
inline constexpr int kPackageExe = 1;
inline constexpr int kPackageCab = 2;

struct UpdateTaskInfo {
  UpdateTaskInfo() = default;
  UpdateTaskInfo(const UpdateTaskInfo&) = default;
  UpdateTaskInfo& operator=(const UpdateTaskInfo&) = default;
  // Takes the callables and the description lines; the source keeps its
  // texts and numbers but is left with empty callables and no lines.
  UpdateTaskInfo(UpdateTaskInfo&& other) noexcept;
  UpdateTaskInfo& operator=(UpdateTaskInfo&& other) noexcept;
  ~UpdateTaskInfo() = default;

  int is_force = -1;       // sent when >= 0
  int caller_message = 0;  // cabinet progress message / copy-data dwData
  int silent = 1;          // always sent
  int last_active = -1;    // sent when >= 0
  int silent_type = -1;    // sent when >= 0
  vq::win::Hwnd caller_window;
  std::u16string app_name;
  std::u16string client_arch;
  std::u16string channel;
  std::u16string plug_id;
  std::u16string new_channel;
  std::u16string plug_app_name;
  std::u16string app_version;
  std::u16string environment;  // "test", "pre", else production (any case)
  std::u16string plug_version;
  std::u16string ui_language;
  bool international = false;
  int window_position = 9;
  std::u16string install_params;
  std::u16string silent_switch;
  std::u16string download_page_url;
  std::u16string icon_path;
  std::u16string display_name;
  std::u16string biz;
  std::u16string tid_arg_prefix;
  std::u16string theme_name;
  std::u16string skin_package;
  UpdateCallback event_callback;
  UpdateCallback result_callback;
  std::u16string action;
  std::u16string tid;
  std::u16string sub_biz;
  std::u16string from;
  std::u16string ver;
  int report_timeout_s = 5;  // zero or less means 5
  int reg_root = 1;          // 1..5: the registry roots; other values record nothing
  std::u16string reg_key;
  std::u16string reg_version_value;
  std::u16string reg_path_value;  // empty: no record
  std::u16string product_key;
  int ip_index = -1;  // -1: the international host is not pinned
  int package_kind = kPackageExe;
  int reserved = 0;
  int answer_is_force = 0;
  int answer_is_silent = 1;
  unsigned int task_id = 0;
  std::u16string download_url;  // empty: no update
  std::u16string ver_md5;
  std::u16string ver_sha256;         // answer "verSha256": SHA-256 of an executable package
  std::u16string package_signature;  // answer "pkgSignature": Base64 of its detached signature
  std::u16string pdown_url;
  std::u16string task_name;
  std::u16string ext_param;
  std::u16string unpack_folder;
  std::u16string answer_version;
  std::u16string package_path;
  std::u16string reserved_text;
  std::vector<std::u16string> version_desc;
  int state = 0;  // callback mode: 1 armed, 2 cancelled
};

// The name that identifies the task (and its lock): plug_app_name when it is
// not empty, else app_name.
std::u16string GetTaskName(const UpdateTaskInfo& task);

// A new task id from the one process-wide counter of both task servers:
// 1000 first, then one more each call. Any thread.
unsigned int NextTaskId();

}  // namespace update_interface_helper
