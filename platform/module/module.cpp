#include "platform/module/module.h"

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>

#include <cstring>
#include <memory>
#include <utility>

#include "platform/folders/folders.h"

namespace vq::platform {

namespace {

bool ends_with_ignore_case(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size())
    return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    char a = text[text.size() - suffix.size() + i], b = suffix[i];
    if (a >= 'A' && a <= 'Z')
      a = static_cast<char>(a - 'A' + 'a');
    if (a != b)
      return false;
  }
  return true;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string real_path(const std::string& path) {
  std::unique_ptr<char, decltype(&free)> resolved(realpath(path.c_str(), nullptr), &free);
  return resolved ? std::string(resolved.get()) : std::string();
}

}  // namespace

std::string module_file_name(std::string_view name) {
  if (ends_with_ignore_case(name, ".so"))
    return std::string(name);
  if (ends_with_ignore_case(name, ".dll"))
    name.remove_suffix(4);
  static const char* const kKnown[] = {"Kr",          "Telemetry", "UpdateAgent", "OfficeViewer",
                                       "FaultReport", "ZelBase",   "ZelUtil",     "ZelNetBase"};
  for (const char* known : kKnown) {
    if (lower(known) == lower(name))
      return "lib" + std::string(known) + ".so";
  }
  return "lib" + std::string(name) + ".so";
}

std::string program_module_path(std::string_view name) {
  std::string file = module_file_name(name);
  if (name.empty() || file.find('/') != std::string::npos || file == "." || file == "..")
    return {};
  std::string folder = program_folder();
  return folder.empty() ? std::string() : join_path(folder, file);
}

bool is_in_program_folder(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash + 1 == path.size())
    return false;
  std::string file = path.substr(slash + 1);
  if (file == "." || file == "..")
    return false;
  std::string folder = real_path(slash == 0 ? "/" : path.substr(0, slash));
  return !folder.empty() && folder == real_path(program_folder());
}

std::optional<std::string> handle_module_path(void* handle) {
  link_map* map = nullptr;
  if (!handle || ::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map)
    return std::nullopt;
  return std::string(map->l_name ? map->l_name : "");  // empty for the main program
}

std::string loaded_library_path(std::string_view file_name) {
  struct Search {
    std::string_view file;
    std::string path;
  } search{file_name, {}};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* found = static_cast<Search*>(data);
        const char* name = info->dlpi_name;
        if (!name || !*name)
          return 0;  // the program itself
        const char* base = std::strrchr(name, '/');
        if (found->file != std::string_view(base ? base + 1 : name))
          return 0;
        found->path = name;
        return 1;
      },
      &search);
  return search.path;
}

std::string module_path_of(const void* address) {
  Dl_info info{};
  if (::dladdr(address, &info) == 0 || !info.dli_fname || !info.dli_fname[0])
    return {};
  return real_path(info.dli_fname);
}

Module::~Module() { unload(); }

Module::Module(Module&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)), error_(std::move(other.error_)) {}

Module& Module::operator=(Module&& other) noexcept {
  if (this != &other) {
    unload();
    handle_ = std::exchange(other.handle_, nullptr);
    path_ = std::move(other.path_);
    error_ = std::move(other.error_);
  }
  return *this;
}

Module Module::load(std::string_view name) {
  std::string path = program_module_path(name);
  if (path.empty()) {
    Module refused;
    refused.error_ = "not a plain module name: " + std::string(name);
    return refused;
  }
  return load_path(path);
}

Module Module::load_path(const std::string& path) {
  Module module;
  module.path_ = path;
  if (!is_in_program_folder(path)) {
    module.error_ = "refused outside the program folder: " + path;
    return module;
  }
  // A path with a '/' is opened as it stands; no search path is consulted.
  module.handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module.handle_) {
    const char* message = dlerror();
    module.error_ = message ? message : "dlopen failed";
  }
  return module;
}

void* Module::symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

void Module::unload() {
  if (handle_)
    dlclose(handle_);
  handle_ = nullptr;
}

}  // namespace vq::platform
