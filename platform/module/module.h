// Loading the product's own shared libraries, in place of LoadLibrary.
//
// A library is loaded only from the program's own folder (the folder of the
// running executable): never from the working directory, LD_LIBRARY_PATH or
// any other search path, so nobody can plant a library the program picks up.
// Names the Windows side uses ("Kr.dll", "Zelnetbase.dll") map to the Linux
// file names ("libKr.so", "libZelNetBase.so") with module_file_name.
//
// Module owns one dlopen handle (RTLD_NOW | RTLD_LOCAL) and closes it when
// destroyed; keep the object alive for as long as any symbol from it is in
// use. Loading may happen on any thread (the dynamic loader serialises it).
// Failures leave the Module unloaded with a message in error(); nothing
// throws.
//
// One exception to the program folder: an outside component that lives in a
// folder of its own (the browser engine) is loaded with load_from_folder,
// which trusts a folder only when nobody but its owner, this user or root,
// can change what it holds.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vq::platform {

// "Kr.dll" -> "libKr.so"; "Zelnetbase.dll" -> "libZelNetBase.so" (the
// product's libraries keep their usual capitals whatever case the caller
// used); a name already ending in ".so" is kept as it is. A program's name
// loses its ".exe": "DumpSender.exe" -> "DumpSender".
std::string module_file_name(std::string_view name);

// The full path of a module file name in the program folder; empty when the
// name is not a plain file name (empty, ".", "..", or holding a '/').
std::string program_module_path(std::string_view name);

// True when `path` names a file directly inside the program folder (after
// resolving symbolic links of the folder part).
bool is_in_program_folder(const std::string& path);

// Empty when a folder or file with this status may be trusted to hold code:
// owned by this user (the effective user) or root, writable by neither the
// group nor others; otherwise why not.
std::string untrusted_owner_reason(unsigned owner_uid, unsigned mode);

// The resolved path of the loaded file (program or shared library) that
// holds `address`; empty when none does.
std::string module_path_of(const void* address);

// The path of the file behind a handle the dynamic loader gave (dlopen): an
// empty text for the main program's own handle, nothing for a handle the
// loader does not know.
[[nodiscard]] std::optional<std::string> handle_module_path(void* handle);

// The path of the loaded shared library whose file name is `file_name`
// ("libZelBase.so"); empty when none of that name is loaded.
std::string loaded_library_path(std::string_view file_name);

class Module {
 public:
  Module() = default;
  ~Module();
  Module(Module&& other) noexcept;
  Module& operator=(Module&& other) noexcept;
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // Loads `name` (mapped with module_file_name) from the program folder.
  static Module load(std::string_view name);
  // Loads a full path; refused unless it lies in the program folder.
  static Module load_path(const std::string& path);
  // Loads `name` (mapped with module_file_name) from `folder`, which must be
  // an absolute path to a folder owned by this user or root and writable by
  // neither its group nor others (checked after resolving links). The file
  // must be a regular file directly in it, not a link, passing the same
  // ownership test. Nothing else is searched.
  static Module load_from_folder(const std::string& folder, std::string_view name);

  bool loaded() const { return handle_ != nullptr; }
  // The exported symbol, or null.
  void* symbol(const char* name) const;
  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }
  // Unloads now (also done by the destructor).
  void unload();

 private:
  void* handle_ = nullptr;
  std::string path_;
  std::string error_;
};

}  // namespace vq::platform
