#include "tools/krtool/engine_host.h"

#include <dlfcn.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/core/parent_walk.h"
#include "platform/text/utf.h"
#include "tools/krtool/json_out.h"

namespace krtool {

namespace {

EngineHost* g_host = nullptr;

void print_line(JsonLine& line) { line.print_line(stdout); }

// A time text of at most 20 units, terminated or not.
std::u16string_view time_text(const char16_t* text) {
  size_t n = 0;
  while (n < 20 && text[n])
    ++n;
  return {text, n};
}

bool is_file_operation(int op) {
  return op == data_insert_file || op == data_insert_found_file || op == data_update_file;
}

}  // namespace

Controller& process_controller() {
  static Controller controller;
  return controller;
}

void install_interrupt_handler() {
  std::signal(SIGINT, [](int) { process_controller().cancelled = true; });
}

bool EngineHost::load(const std::string& library_path, std::string* error) {
  library_ = dlopen(library_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library_) {
    *error = dlerror();
    return false;
  }
  auto init = reinterpret_cast<kr_initialize_fn>(dlsym(library_, "initialize"));
  if (!init) {
    *error = "no initialize in " + library_path;
    return false;
  }
  g_host = this;
  callbacks_.size = sizeof(HostCallbacks);
  callbacks_.notify = on_notify;
  callbacks_.data = on_data;
  callbacks_.alloc = on_alloc;
  callbacks_.free = on_free;
  callbacks_.log = on_log;
  callbacks_.host_error = on_host_error;
  callbacks_.waitfor_deep_scan = on_waitfor_deep_scan;
  api_.size = sizeof(EngineApi);
  int r = init(&callbacks_, &api_);
  if (r != 1) {
    *error = "initialize answered " + std::to_string(r);
    return false;
  }
  return true;
}

EngineHost::~EngineHost() {
  if (library_) {
    if (auto shut = reinterpret_cast<kr_shut_down_fn>(dlsym(library_, "shut_down")))
      shut();
    dlclose(library_);
  }
  if (g_host == this)
    g_host = nullptr;
}

bool EngineHost::scan(volume_handle* volume, const std::u16string& path, bool answer_deep) {
  current_ = volume;
  deep_answer_ = answer_deep ? 1 : 0;
  root_name_ = path.substr(0, path.find(u'\\'));
  folders_.clear();
  bool ok = api_.start_scan(volume, path.c_str(), true, &process_controller(), &process_controller());
  current_ = nullptr;
  return ok;
}

std::u16string EngineHost::folder_path(const host_fileinfo& record) {
  std::u16string name = record.name ? std::u16string(record.name) : std::u16string();
  folders_[record.context] = {record.parent_context, name};
  // The root is never reported: an unknown parent is the root, and a folder
  // without a parent stands alone, as the engine's paths of lost items do.
  if (!record.parent_context)
    return name;
  std::vector<const std::u16string*> above;
  bool below_root = false;
  auto climb = [&](void* context) {
    auto it = folders_.find(context);
    below_root = it == folders_.end();
    if (!below_root)
      above.push_back(&it->second.name);
    return !below_root;
  };
  auto parent_of = [this](void* context) { return folders_.find(context)->second.parent; };
  // Parent contexts come from a damaged medium: a cycle or an endless chain
  // ends the path where the walk stops.
  kr::walk_up(record.parent_context, parent_of, climb);
  std::u16string path = below_root ? root_name_ + u'\\' : std::u16string();
  for (auto it = above.rbegin(); it != above.rend(); ++it) {
    path += **it;
    path += u'\\';
  }
  return path + name;
}

void EngineHost::on_notify(int event, float value) {
  if (event == recovery_complete && g_host)
    g_host->last_recovery_error = static_cast<int>(value);
  print_line(JsonLine().num("event", event).real("value", value));
}

int EngineHost::on_data(int operation, int status, void* raw) {
  auto* r = static_cast<host_fileinfo*>(raw);
  EngineHost& h = *g_host;
  bool file = is_file_operation(operation);
  if (operation == data_insert_file || operation == data_insert_found_file) {
    ++h.file_count;
    if (h.keep_files)
      h.files.push_back({r->context, r->deleted != 0, operation == data_insert_found_file, status});
  } else if (operation == data_insert_folder) {
    ++h.folder_count;
  }
  if (r->deleted && operation != data_update_file && operation != data_update_folder)
    ++h.deleted_count;
  if (h.print_records) {
    JsonLine& line = h.record_line_;
    line.clear();
    line.num("op", operation).num("status", status);
    if (r->name)
      line.str("name", std::u16string_view(r->name));
    else
      line.add("name", "null");
    if (file && h.current_) {
      // One buffer for every record's path, grown when a path needs more.
      std::u16string& path = h.path_buffer_;
      int need = h.api_.item_path(h.current_, r->context, path.data(), static_cast<int>(path.size()));
      if (need > static_cast<int>(path.size())) {
        path.assign(need, u'\0');
        need = h.api_.item_path(h.current_, r->context, path.data(), need);
      }
      if (need > 0)
        line.str("path", std::u16string_view(path.data(), static_cast<size_t>(need - 1)));
      line.unum("size", h.api_.item_size(r->context));
    } else {
      line.str("path", h.folder_path(*r));
    }
    line.flag("deleted", r->deleted != 0).unum("attr", r->attributes);
    line.str("ctime", time_text(r->create_time)).str("atime", time_text(r->access_time));
    line.str("mtime", time_text(r->modify_time));
    line.unum("ctx", reinterpret_cast<uintptr_t>(r->context));
    line.unum("parent", reinterpret_cast<uintptr_t>(r->parent_context));
    print_line(line);
  }
  std::free(raw);
  return 0;
}

void* EngineHost::on_alloc(uint32_t size) { return std::malloc(size); }
void EngineHost::on_free(void* block) { std::free(block); }

void EngineHost::on_log(const char16_t* line) {
  if (g_host && g_host->print_logs)
    print_line(JsonLine().str("log", std::u16string_view(line)));
}

void EngineHost::on_host_error(int code) { print_line(JsonLine().num("host_error", code)); }

int EngineHost::on_waitfor_deep_scan() { return g_host ? g_host->deep_answer_ : 0; }

}  // namespace krtool
