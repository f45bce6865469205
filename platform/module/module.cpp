#include "platform/module/module.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <utility>

#include "platform/fd/unique_fd.h"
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
  if (ends_with_ignore_case(name, ".exe"))
    return std::string(name.substr(0, name.size() - 4));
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

std::string untrusted_owner_reason(unsigned owner_uid, unsigned mode) {
  if (owner_uid != 0 && owner_uid != geteuid())
    return "owned by another user";
  if ((mode & (S_IWGRP | S_IWOTH)) != 0)
    return "writable by group or others";
  return {};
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

Module Module::load_from_folder(const std::string& folder, std::string_view name) {
  Module module;
  const std::string file = module_file_name(name);
  module.path_ = join_path(folder, file);
  auto refuse = [&](const std::string& why) {
    module.error_ = "refused " + module.path_ + ": " + why;
    return std::move(module);
  };
  if (folder.empty() || folder.front() != '/')
    return refuse("the folder is not an absolute path");
  if (name.empty() || file.find('/') != std::string::npos || file == "." || file == "..")
    return refuse("not a plain module name");
  const std::string resolved = real_path(folder);
  if (resolved.empty())
    return refuse("the folder does not exist");
  // The checks and the load go through the resolved folder, so a link in the
  // given path cannot be pointed elsewhere in between.
  UniqueFd dir(open(resolved.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat folder_status {};
  if (!dir.valid() || fstat(dir.get(), &folder_status) != 0)
    return refuse("the folder cannot be opened");
  if (std::string why = untrusted_owner_reason(folder_status.st_uid, folder_status.st_mode); !why.empty())
    return refuse("the folder is " + why);
  struct stat file_status {};
  if (fstatat(dir.get(), file.c_str(), &file_status, AT_SYMLINK_NOFOLLOW) != 0)
    return refuse("no such file");
  if (!S_ISREG(file_status.st_mode))
    return refuse("not a regular file");
  if (std::string why = untrusted_owner_reason(file_status.st_uid, file_status.st_mode); !why.empty())
    return refuse("the file is " + why);
  module.path_ = join_path(resolved, file);
  module.handle_ = dlopen(module.path_.c_str(), RTLD_NOW | RTLD_LOCAL);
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
