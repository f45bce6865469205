#include "common/maker_libs.h"

#include <vector>

#include "common/cached_text.h"
#include "platform/folders/folders.h"
#include "platform/text/utf.h"
#include "platform/zel/zel_net.h"

using vq::platform::Module;
using vq::text::from_utf8;
using vq::text::to_utf8;

namespace {

bool FileExists(const std::u16string& path) { return vq::platform::is_regular_file(to_utf8(path)); }

}  // namespace

std::u16string FindMakerDll(std::u16string_view file_name) {
  return from_utf8(vq::platform::program_module_path(to_utf8(file_name)));
}

Module LoadSystemLibrary(std::u16string_view file_name) {
  std::string name = to_utf8(file_name);
  return name.find('/') == std::string::npos ? Module::load(name) : Module::load_path(name);
}

bool ZelNetBaseLoader::Load(const std::u16string& path) {
  if (int state = state_.load(); state != kNotTried)
    return state == kLoaded;
  std::lock_guard lock(lock_);
  if (int state = state_.load(); state != kNotTried)
    return state == kLoaded;
  module_ = Module::load_path(to_utf8(path));
  if (module_.loaded()) {
    table_.fill(nullptr);
    auto init = reinterpret_cast<ZelInitLibsFn>(module_.symbol("InitLibs"));
    if (init && init(table_.data()) >= 0 && table_[kZelNetCheckSlot] &&
        reinterpret_cast<ZelNetCheckFn>(table_[kZelNetCheckSlot])(kZelNetLevel) == 0) {
      state_.store(kLoaded);
      return true;
    }
  }
  table_.fill(nullptr);
  module_.unload();
  state_.store(kFailed);
  return false;
}

void ZelNetBaseLoader::Unload() {
  std::lock_guard lock(lock_);
  if (state_.load() == kLoaded) {
    if (auto cleanup = reinterpret_cast<void (*)()>(table_[zel_net_slot(kZelNetGlobalCleanup)]))
      cleanup();
  }
  table_.fill(nullptr);
  module_.unload();
  state_.store(kNotTried);
}

ZelNetBaseLoader& GetZelNetBaseLoader() {
  static ZelNetBaseLoader loader;
  return loader;
}

int LoadZelNetBase(int /*unused*/) {
  std::u16string path = FindMakerDll(u"Zelnetbase.dll");
  if (!FileExists(path))
    return ZelNetBaseLoader::kFailed;
  return LoadZelNetBaseFrom(path) ? 0 : ZelNetBaseLoader::kFailed;
}

bool LoadZelNetBaseFrom(const std::u16string& path) { return GetZelNetBaseLoader().Load(path); }

std::u16string ReadMakerMachineId(std::u16string_view library, const ZelGuid& iid, uint32_t capacity) {
  std::u16string path = FindMakerDll(library);
  if (!FileExists(path) || capacity == 0)
    return {};
  Module module = LoadSystemLibrary(path);
  auto create = reinterpret_cast<ZelCreateObjectFn>(module.symbol("CreateObject"));
  if (!create)
    return {};
  void* object = nullptr;
  if (create(&iid, &object) < 0 || !object)
    return {};
  auto* id = static_cast<IZelMachineId*>(object);
  std::vector<char16_t> buffer(capacity + 1, u'\0');
  std::u16string text;
  if (id->GetId(buffer.data(), capacity) >= 0)
    text = buffer.data();
  id->Release();
  return text;
}

std::u16string GetMachineId() {
  static CachedText cache;
  return cache.Get([] { return ReadMakerMachineId(u"ZelBase.dll", kZelMachineIdM2, 50); });
}

std::u16string GetMachineId2() {
  static CachedText cache;
  return cache.Get([] { return ReadMakerMachineId(u"ZelBase.dll", kZelMachineIdMid, 260); });
}
