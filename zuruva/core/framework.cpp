#include "zuruva/core/framework.h"

#include <fstream>
#include <memory>

#include "zuruva/core/dpi.h"
#include "zuruva/core/fonts.h"
#include "zuruva/core/global_styles.h"
#include "zuruva/core/lang_table.h"
#include "zuruva/core/skin_archive.h"
#include "zuruva/core/skin_path.h"
#include "zuruva/core/timer_manager.h"

namespace zuruva {
namespace {

struct SkinState {
  std::vector<uint8_t> file_bytes;  // an archive read from a file; before the archive that reads it
  std::unique_ptr<SkinArchive> archive;
  std::u16string theme_dir;
  std::u16string lang_dir;
};

SkinState& Skin() {
  static SkinState state;
  return state;
}

}  // namespace

int SetResourceZip(const vq::res::ResourceName& name, const char16_t* type, const char* password) {
  CloseResourceZip();
  if (type == nullptr)
    return 4;
  const auto bytes = vq::res::find_resource(name, type);
  if (!bytes)
    return 4;
  Skin().archive = SkinArchive::Open(*bytes, password != nullptr ? password : "");
  return Skin().archive ? 0 : 4;
}

int SetResourceZipFile(const std::string& path, const char* password) {
  CloseResourceZip();
  std::ifstream file(path, std::ios::binary);
  if (!file)
    return 4;
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  if (size <= 0 || static_cast<uint64_t>(size) > kMaxSkinFileBytes)
    return 4;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  file.seekg(0);
  if (!file.read(reinterpret_cast<char*>(bytes.data()), size))
    return 4;
  Skin().file_bytes = std::move(bytes);
  Skin().archive = SkinArchive::Open(Skin().file_bytes, password != nullptr ? password : "");
  if (!Skin().archive)
    Skin().file_bytes.clear();
  return Skin().archive ? 0 : 4;
}

bool HasResourceZip() { return Skin().archive != nullptr; }

void CloseResourceZip() {
  Skin().archive.reset();
  Skin().file_bytes.clear();
  Skin().file_bytes.shrink_to_fit();
}

int Init(const char16_t* resource_root, const char16_t* theme_folder, const char16_t* lang_folder, int dpi_awareness) {
  if (resource_root == nullptr || theme_folder == nullptr || lang_folder == nullptr)
    return 1;
  Skin().theme_dir = JoinSkinDir(resource_root, theme_folder);
  Skin().lang_dir = JoinSkinDir(resource_root, lang_folder);
  if (dpi_awareness != 0)
    EnableDpiAwareness(dpi_awareness);
  SetSystemDpiScale(GetSystemDpi());
  LoadGlobal();
  LoadLangTable();
  TimerManager::Get().Start();
  return 0;
}

int Shutdown() {
  CloseResourceZip();
  ClearFonts();
  TimerManager::Get().Stop();
  return 0;
}

std::u16string GetThemeDir() { return Skin().theme_dir; }
std::u16string GetLangDir() { return Skin().lang_dir; }

std::optional<std::vector<uint8_t>> LoadResourceData(const char16_t* path) {
  if (path == nullptr || !Skin().archive)
    return std::nullopt;
  const std::string key = ArchiveKey(path);
  if (key.empty())
    return std::nullopt;
  return Skin().archive->Extract(key);
}

bool HasZipItem(const char16_t* path) {
  if (path == nullptr || !Skin().archive)
    return false;
  const std::string key = ArchiveKey(path);
  return !key.empty() && Skin().archive->Has(key);
}

}  // namespace zuruva
