#include "updateagent/update_helpers.h"

#include <openssl/evp.h>

#include <cerrno>
#include <climits>
#include <memory>
#include <mutex>
#include <vector>

#include "makerbase/maker_dll_locator.h"
#include "platform/fd/file.h"
#include "platform/fd/nonblocking_io.h"
#include "platform/fd/unique_fd.h"
#include "platform/folders/folders.h"
#include "platform/md5/md5.h"
#include "platform/module/module.h"
#include "platform/text/utf.h"

namespace update_helpers {

namespace {

// The suite's own tool folders that sit inside its install folder.
constexpr char16_t kSuiteFolderName[] = u"Wardline";
constexpr char16_t kSuiteManagerFolder[] = u"SoftMgr";
constexpr char16_t kSuiteToolFolder[] = u"Tools";

constexpr size_t kReadPiece = size_t{64} * 1024;

std::u16string Parent(const std::u16string& folder) {
  const size_t slash = folder.find_last_of(u'/');
  if (slash == std::u16string::npos)
    return {};
  return slash == 0 ? std::u16string(u"/") : folder.substr(0, slash);
}

std::u16string LastPiece(const std::u16string& folder) {
  const size_t slash = folder.find_last_of(u'/');
  return slash == std::u16string::npos ? folder : folder.substr(slash + 1);
}

bool FileExists(const std::u16string& path) { return vq::platform::is_regular_file(vq::text::to_utf8(path)); }

}  // namespace

std::u16string JoinFolder(std::u16string_view folder, std::u16string_view name) {
  std::u16string piece(name);
  for (char16_t& c : piece) {
    if (c == u'\\')
      c = u'/';
  }
  while (!piece.empty() && piece.front() == u'/')
    piece.erase(0, 1);
  std::u16string joined(folder);
  if (piece.empty())
    return joined;
  if (!joined.empty() && joined.back() != u'/')
    joined += u'/';
  return joined + piece;
}

namespace {

// Hands the file's bytes to `update` piece by piece; false for a missing,
// unreadable, empty or non-regular file.
template <typename Update>
bool ReadFilePieces(const std::u16string& path, Update&& update) {
  const vq::platform::Result<vq::platform::UniqueFd> fd = vq::platform::open_for_reading(vq::text::to_utf8(path), true);
  const vq::platform::Result<vq::platform::FileFacts> facts =
      fd ? vq::platform::file_facts(fd->get()) : vq::platform::Result<vq::platform::FileFacts>(fd.error());
  if (!facts || facts->kind != vq::platform::FileKind::regular)
    return false;
  std::vector<uint8_t> piece(kReadPiece);
  uint64_t total = 0;
  for (;;) {
    const vq::platform::TransferStep got =
        vq::platform::read_some(fd->get(), vq::platform::FdKind::Stream, 0, piece.data(), piece.size());
    if (got.error != 0)
      return false;
    if (got.bytes == 0)
      break;
    update(piece.data(), got.bytes);
    total += got.bytes;
  }
  return total != 0;
}

std::u16string HexText(const uint8_t* digest, size_t size) {
  static const char16_t kDigits[] = u"0123456789abcdef";
  std::u16string hex;
  for (size_t i = 0; i < size; ++i) {
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 15];
  }
  return hex;
}

}  // namespace

std::u16string FileMd5Hex(const std::u16string& path) {
  MD5_CTX md5;
  if (!ReadFilePieces(path, [&md5](const uint8_t* data, size_t size) { md5.Update(data, size); }))
    return {};
  uint8_t digest[16];
  md5.Final(digest);
  return HexText(digest, sizeof digest);
}

std::u16string FileSha256Hex(const std::u16string& path) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
    return {};
  bool ok = true;
  if (!ReadFilePieces(
          path, [&](const uint8_t* data, size_t size) { ok = ok && EVP_DigestUpdate(context.get(), data, size) == 1; }))
    return {};
  uint8_t digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!ok || EVP_DigestFinal_ex(context.get(), digest, &size) != 1)
    return {};
  return HexText(digest, size);
}

std::u16string GetAppDataPath(std::u16string_view name) {
  return JoinFolder(vq::text::from_utf8(vq::platform::xdg_data_home()), name);
}

std::u16string GetHostProgramFolderPath(std::u16string_view name) {
  return JoinFolder(vq::text::from_utf8(vq::platform::program_folder()), name);
}

std::u16string GetModuleFolderPath(std::u16string_view name) {
  const std::string module = vq::platform::module_path_of(reinterpret_cast<const void*>(&GetModuleFolderPath));
  if (module.empty())
    return GetHostProgramFolderPath(name);
  return JoinFolder(Parent(vq::text::from_utf8(module)), name);
}

std::u16string DeriveSuiteFolder(const std::u16string& setting, const std::u16string& program_folder) {
  if (!setting.empty())
    return setting;
  const std::u16string last = LastPiece(program_folder);
  if (last == kSuiteManagerFolder)
    return Parent(program_folder);
  if (last == kSuiteFolderName)
    return program_folder;
  if (last == kSuiteToolFolder)
    return Parent(Parent(program_folder));
  const std::u16string parent = Parent(program_folder);
  return LastPiece(parent) == kSuiteFolderName ? parent : std::u16string();
}

std::u16string GetSuiteFolder(std::u16string_view name) {
  static std::mutex mu;
  static std::u16string kept;
  std::u16string folder;
  {
    std::lock_guard lock(mu);
    if (kept.empty())
      kept =
          DeriveSuiteFolder(ReadSuiteFolder(vq::platform::SettingsStore::local_machine()), GetHostProgramFolderPath());
    folder = kept;
  }
  return name.empty() ? folder : JoinFolder(folder, name);
}

std::u16string LocateMakerDll(std::u16string_view name) {
  std::u16string beside_host = GetHostProgramFolderPath(name);
  if (FileExists(beside_host))
    return beside_host;
  std::u16string beside_module = GetModuleFolderPath(name);
  if (FileExists(beside_module))
    return beside_module;
  return GetSuiteFolder(name);
}

}  // namespace update_helpers
