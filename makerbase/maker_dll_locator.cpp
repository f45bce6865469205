#include "makerbase/maker_dll_locator.h"

#include <cstring>
#include <mutex>

#include "common/app_paths.h"
#include "makerbase/win32_codes.h"
#include "platform/folders/folders.h"
#include "platform/module/module.h"
#include "platform/text/utf.h"

using vq::text::from_utf8;
using vq::text::to_utf8;

namespace {

constexpr char16_t kSuiteKey[] = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Wardline.exe";
constexpr size_t kSuiteFolderLimit = 258;  // UTF-16 units with the terminator

uint32_t CopyOut(std::u16string_view path, char16_t* out, size_t capacity) {
  if (path.size() + 1 > capacity)
    return maker_error::ERROR_INSUFFICIENT_BUFFER;
  std::memcpy(out, path.data(), path.size() * sizeof(char16_t));
  out[path.size()] = 0;
  return maker_error::ERROR_SUCCESS;
}

// The Linux file name of the name's last piece ("x\ZelBase.dll" ->
// "libZelBase.so"); empty when the name ends in a separator.
std::string ModuleFile(std::u16string_view name) {
  const size_t slash = name.find_last_of(u"\\/");
  const std::u16string_view last = slash == name.npos ? name : name.substr(slash + 1);
  return last.empty() ? std::string() : vq::platform::module_file_name(to_utf8(last));
}

// A usable candidate: a file directly in the program's folder.
bool Usable(const std::u16string& path) {
  const std::string file = to_utf8(path);
  return vq::platform::is_regular_file(file) && vq::platform::is_in_program_folder(file);
}

// The path of a loaded library with that file name; empty when none is.
std::string LoadedModulePath(const std::string& file) { return vq::platform::loaded_library_path(file); }

}  // namespace

uint32_t LocateMakerDllWith(const HardeningConfig& config, const char16_t* name, char16_t* out, size_t capacity) {
  if (!out || !name || !*name)
    return maker_error::ERROR_INVALID_PARAMETER;
  const std::u16string given(name);
  const std::string file = ModuleFile(given);
  if (file.empty())
    return maker_error::ERROR_INVALID_PARAMETER;
  if (capacity == 0)
    return maker_error::ERROR_INSUFFICIENT_BUFFER;
  if (std::string loaded = LoadedModulePath(file); !loaded.empty())
    return CopyOut(from_utf8(loaded), out, capacity);

  for (const KnownDll& known : config.known_dlls()) {
    if (!vq::text::equals_ignore_ascii_case(ModuleFile(known.name), file))
      continue;
    for (const std::u16string& candidate : known.candidates) {
      if (Usable(candidate))
        return CopyOut(candidate, out, capacity);
    }
    break;
  }
  // The name as given, with its last piece as the Linux file.
  const size_t slash = given.find_last_of(u"\\/");
  const std::u16string relative = (slash == given.npos ? u"" : given.substr(0, slash + 1)) + from_utf8(file);
  for (const std::u16string& directory : config.default_directories()) {
    const std::u16string path = PathJoin(directory, relative);
    if (path.size() < kHardeningPathLimit && Usable(path))
      return CopyOut(path, out, capacity);
  }
  return maker_error::ERROR_FILE_NOT_FOUND;
}

uint32_t LocateMakerDll(const char16_t* name, char16_t* out, size_t capacity) {
  return LocateMakerDllWith(ProcessHardening(), name, out, capacity);
}

uint32_t LocateWithSuiteFallback(const HardeningConfig& config, std::u16string_view suite_folder, const char16_t* name,
                                 char16_t* out, size_t capacity) {
  const uint32_t found = LocateMakerDllWith(config, name, out, capacity);
  if (found != maker_error::ERROR_FILE_NOT_FOUND)
    return found;
  if (suite_folder.empty() || CopyOut(suite_folder, out, capacity) != maker_error::ERROR_SUCCESS)
    return maker_error::ERROR_FUNCTION_FAILED;
  const std::u16string file = from_utf8(ModuleFile(name));
  return JoinPath(out, capacity, file.c_str());
}

namespace {

uint32_t LocateInSuite(const char16_t* name, char16_t* out, size_t capacity) {
  return LocateWithSuiteFallback(ProcessHardening(), GetSuiteFolder(), name, out, capacity);
}

}  // namespace

uint32_t LocateZelBase(char16_t* out, size_t capacity) { return LocateInSuite(u"ZelBase.dll", out, capacity); }
uint32_t LocateZelConf(char16_t* out, size_t capacity) { return LocateInSuite(u"ZelConf.dll", out, capacity); }
uint32_t LocateZelUtil(char16_t* out, size_t capacity) { return LocateInSuite(u"ZelUtil.dll", out, capacity); }
uint32_t LocateZelNetBase(char16_t* out, size_t capacity) { return LocateInSuite(u"ZelNetBase.dll", out, capacity); }

std::u16string ReadSuiteFolder(const vq::platform::SettingsStore& machine) {
  std::u16string path;
  if (machine.get_string(kSuiteKey, u"Path", &path) != vq::platform::SettingsStatus::Ok || path.empty() ||
      path.size() >= kSuiteFolderLimit)
    return {};
  path = PathJoin(path, u"");
  while (path.size() > 1 && path.back() == u'/')
    path.pop_back();
  return path == u"/" ? std::u16string() : path;
}

std::u16string GetSuiteFolder() {
  static std::once_flag once;
  static std::u16string folder;
  std::call_once(once, [] { folder = ReadSuiteFolder(vq::platform::SettingsStore::local_machine()); });
  return folder;
}

uint32_t JoinPath(char16_t* path, size_t capacity, const char16_t* name) {
  if (!path || !name)
    return maker_error::ERROR_INVALID_PARAMETER;
  size_t length = 0;
  while (length < capacity && path[length])
    ++length;
  if (length == capacity)
    return maker_error::ERROR_INVALID_PARAMETER;
  while (*name == u'\\' || *name == u'/')
    ++name;
  const size_t name_length = vq::text::u16_length(name);
  const bool separator = length > 0 && path[length - 1] != u'\\' && path[length - 1] != u'/';
  if (length + (separator ? 1 : 0) + name_length + 1 > capacity)
    return maker_error::ERROR_INSUFFICIENT_BUFFER;
  if (separator)
    path[length++] = u'/';
  std::memcpy(path + length, name, name_length * sizeof(char16_t));
  path[length + name_length] = 0;
  return maker_error::ERROR_SUCCESS;
}
