#include "pagehost/engine_lookup.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>

#include "makerbase/image_version.h"
#include "pageipc/host_text.h"
#include "platform/folders/folders.h"
#include "platform/module/module.h"
#include "platform/process/session_id.h"
#include "platform/text/split.h"
#include "platform/text/utf.h"
#include "platform/text/wformat.h"

namespace {

struct LookupState {
  std::mutex mutex;
  std::optional<std::u16string> core_path;
  int selector = 0;
  std::u16string sub_folder;
};

LookupState& State() {
  static LookupState state;
  return state;
}

struct MakerProduct {
  std::u16string client_state_key;
  std::u16string browser_key;
  std::u16string app_sub_path;
  std::u16string browser_executable;
  std::u16string core_executable;
  std::u16string uninstall_key;
};

// Joins like the shell's path append: one "/" between the parts, then "."
// and ".." pieces resolved lexically.
std::u16string AppendPath(std::u16string_view base, std::u16string_view more) {
  std::u16string joined(base);
  if (!more.empty()) {
    if (!joined.empty() && joined.back() != u'/')
      joined += u'/';
    joined += more.front() == u'/' ? more.substr(1) : more;
  }
  const bool absolute = !joined.empty() && joined.front() == u'/';
  const bool trailing = !joined.empty() && joined.back() == u'/';
  std::vector<std::u16string_view> kept;
  for (std::u16string_view piece : vq::text::split(joined, u"/", vq::text::EmptyPieces::keep)) {
    if (piece.empty() || piece == u".")
      continue;
    if (piece == u".." && !kept.empty() && kept.back() != u"..")
      kept.pop_back();
    else if (piece != u".." || !absolute)
      kept.push_back(piece);
  }
  std::u16string out = absolute ? u"/" : u"";
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0)
      out += u'/';
    out += kept[i];
  }
  if (trailing && !kept.empty())
    out += u'/';
  return out;
}

bool FileExists(const std::u16string& path) { return vq::platform::path_exists(vq::text::to_utf8(path)); }

// A 64-bit program: an ELF file of class 2.
bool Is64BitProgram(const std::u16string& path) {
  std::ifstream file(vq::text::to_utf8(path), std::ios::binary);
  char ident[5] = {};
  return file.read(ident, sizeof(ident)) &&
         std::string_view(ident, 4) ==
             "\x7F"
             "ELF" &&
         ident[4] == 2;
}

std::optional<MakerProduct> ReadProduct(const vq::platform::SettingsStore& store, int selector) {
  const std::u16string key = std::u16string(kEngineProductsKey) + (selector == 1 ? u"\\1" : u"\\0");
  if (!store.key_exists(key))
    return std::nullopt;
  MakerProduct product;
  auto read = [&](const char16_t* name, std::u16string* out) { ReadRegistryStringValue(store, key, name, out); };
  read(u"ClientStateKey", &product.client_state_key);
  read(u"BrowserKey", &product.browser_key);
  read(u"AppSubPath", &product.app_sub_path);
  read(u"BrowserExecutable", &product.browser_executable);
  read(u"CoreExecutable", &product.core_executable);
  read(u"UninstallKey", &product.uninstall_key);
  return product;
}

std::u16string LocateSetup(const std::u16string& folder, const MakerProduct& product, bool first_product) {
  std::vector<std::u16string> candidates = {product.browser_executable};
  if (first_product)
    candidates.push_back(product.core_executable);
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (candidates[i].empty())
      continue;
    const std::u16string path = AppendPath(folder, candidates[i]);
    if (!FileExists(path))
      continue;
    if (first_product && i == 0 && Is64BitProgram(path))
      continue;
    return folder + u"/" + GetFileVersionString(path) + u"/Installer/setup";
  }
  return {};
}

std::u16string FindUnder(const vq::platform::SettingsStore& store, const MakerProduct& product, bool first_product) {
  std::u16string value;
  if (!product.client_state_key.empty() &&
      ReadRegistryStringValue(store, product.client_state_key, u"UninstallString", &value))
    return value;
  if (!product.browser_key.empty() &&
      ReadRegistryStringValue(store, product.browser_key, u"last_install_path", &value)) {
    while (!value.empty() && value.back() == u'/')
      value.pop_back();
    if (std::u16string found = LocateSetup(value + u"/" + product.app_sub_path, product, first_product); !found.empty())
      return found;
  }
  const std::pair<std::u16string, const char16_t*> sources[] = {
      {u"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + product.browser_executable, u"Path"},
      {u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product.uninstall_key, u"InstallLocation"},
  };
  for (const auto& [key, name] : sources) {
    if (ReadRegistryStringValue(store, key, name, &value)) {
      if (std::u16string found = LocateSetup(value, product, first_product); !found.empty())
        return found;
    }
  }
  return {};
}

// The Linux file name of the last piece ("../x/chrome.dll" is "../x/libchrome.so").
std::u16string EngineFileName(std::u16string_view name) {
  const size_t slash = name.rfind(u'/');
  const std::u16string_view file = slash == std::u16string_view::npos ? name : name.substr(slash + 1);
  if (file.empty())
    return std::u16string(name);
  return std::u16string(name.substr(0, name.size() - file.size())) +
         vq::text::from_utf8(vq::platform::module_file_name(vq::text::to_utf8(file)));
}

}  // namespace

std::u16string GetEngineCorePath() {
  LookupState& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.core_path) {
    const char* value = std::getenv(kEngineCorePathVariable);
    state.core_path = value ? vq::text::from_utf8(value) : std::u16string();
  }
  return *state.core_path;
}

void SetEngineProductSelector(int selector) {
  std::lock_guard lock(State().mutex);
  State().selector = selector;
}

void SetEngineSubFolder(const char16_t* name) {
  if (!name)
    return;
  std::lock_guard lock(State().mutex);
  State().sub_folder = name;
}

std::u16string GetEngineFilePath(std::u16string_view name) {
  const std::u16string core = GetEngineCorePath();
  if (!core.empty())
    return AppendPath(core, EngineFileName(name));
  return GetInstalledEngineFilePath(name);
}

std::u16string GetInstalledEngineFilePath(std::u16string_view name) {
  const std::u16string setup = FindMakerBrowserSetup();
  if (setup.empty())
    return {};
  std::u16string sub_folder;
  {
    std::lock_guard lock(State().mutex);
    sub_folder = State().sub_folder;
  }
  std::u16string path = AppendPath(setup, u"../..");
  if (!sub_folder.empty())
    path = AppendPath(path, u"../" + sub_folder);
  return AppendPath(path, EngineFileName(name));
}

std::u16string GetInstalledBrowserFilePath(std::u16string_view name) {
  const std::u16string setup = FindMakerBrowserSetup();
  return setup.empty() ? std::u16string() : AppendPath(AppendPath(setup, u"../../.."), name);
}

std::u16string FindMakerBrowserSetup() {
  int selector = 0;
  {
    std::lock_guard lock(State().mutex);
    selector = State().selector;
  }
  const vq::platform::SettingsStore store = vq::platform::SettingsStore::current_user();
  const std::optional<MakerProduct> product = ReadProduct(store, selector);
  return product ? FindUnder(store, *product, selector != 1) : std::u16string();
}

vq::platform::Module LoadEngineLibrary(std::u16string_view name) {
  const std::string path = vq::text::to_utf8(GetEngineFilePath(name));
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return vq::platform::Module::load_from_folder("", vq::text::to_utf8(name));  // refused: no engine folder
  return vq::platform::Module::load_from_folder(slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1));
}

std::u16string GetEngineVersion() {
  const std::u16string engine = GetInstalledEngineFilePath(u"chrome.dll");
  if (!FileExists(engine))
    return {};
  std::u16string folder = GetInstalledEngineFilePath(u"");
  while (!folder.empty() && folder.back() == u'/')
    folder.pop_back();
  const std::u16string last = folder.substr(folder.rfind(u'/') + 1);
  return last.find(u'.') != std::u16string::npos ? last : GetFileVersionString(engine);
}

bool IsEngineUsable(std::u16string_view sub_folder) {
  const std::u16string engine = sub_folder.empty()
                                    ? GetInstalledEngineFilePath(u"chrome.dll")
                                    : GetInstalledEngineFilePath(u"../" + std::u16string(sub_folder) + u"/chrome.dll");
  return FileExists(engine) && CompareVersions(GetEngineVersion(), kMinimumEngineVersion) >= 0;
}

int CompareVersions(std::u16string_view a, std::u16string_view b) {
  const std::vector<std::u16string_view> left = vq::text::split(a, u".", vq::text::EmptyPieces::keep);
  const std::vector<std::u16string_view> right = vq::text::split(b, u".", vq::text::EmptyPieces::keep);
  const size_t common = std::min(left.size(), right.size());
  for (size_t i = 0; i < common; ++i) {
    // Parts that differ as text but not as numbers ("01" and "1") are equal.
    const int64_t difference = int64_t{pagehost::ReadLeadingInt(left[i])} - int64_t{pagehost::ReadLeadingInt(right[i])};
    if (difference != 0)
      return static_cast<int>(std::clamp<int64_t>(difference, INT_MIN, INT_MAX));
  }
  if (left.size() == right.size())
    return 0;
  return left.size() > right.size() ? 1 : -1;
}

std::u16string GetFileVersionString(const std::u16string& path) {
  const uint32_t size = GetImageFileVersionInfoSize(path);
  if (size < 1 || size > 0x3FFF)
    return {};
  std::vector<uint8_t> block(size);
  VS_FIXEDFILEINFO fixed{};
  if (!GetImageFileVersionInfo(path, size, block.data()) || !QueryFixedFileInfo(block.data(), block.size(), &fixed))
    return {};
  return vq::text::wformat(u"%d.%d.%d.%d", fixed.dwFileVersionMS >> 16, fixed.dwFileVersionMS & 0xFFFF,
                           fixed.dwFileVersionLS >> 16, fixed.dwFileVersionLS & 0xFFFF);
}

bool ReadRegistryStringValue(const vq::platform::SettingsStore& root, std::u16string_view key,
                             std::u16string_view value_name, std::u16string* out) {
  std::u16string value;
  if (root.get_string(key, value_name, &value) != vq::platform::SettingsStatus::Ok || value.empty())
    return false;
  *out = std::move(value);
  return true;
}

uint32_t GetParentProcessId() { return static_cast<uint32_t>(vq::platform::parent_process_id()); }

void ResetEngineLookupForTesting() {
  std::lock_guard lock(State().mutex);
  State().core_path.reset();
  State().selector = 0;
  State().sub_folder.clear();
}
