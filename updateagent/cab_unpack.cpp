#include "updateagent/cab_unpack.h"

#include <mspack.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "platform/fd/fd_io.h"
#include "platform/fd/file.h"
#include "platform/fd/nonblocking_io.h"
#include "platform/fd/unique_fd.h"
#include "platform/folders/beneath.h"
#include "platform/folders/folders.h"
#include "platform/text/utf.h"
#include "updateagent/cab_raw.h"
#include "updateagent/unpack_cancel_registry.h"

namespace {

using vq::platform::UniqueFd;

// The name libmspack is handed for the file being written; its open of that
// name returns the descriptor made beneath the destination.
constexpr char kOutputToken[] = "\x01output";

struct UnpackContext {
  int destination_fd = -1;
  int cancel_id = -1;
  UnpackCancelFlag cancel_flag;
  unsigned int task_id = 0;
  bool cancelled = false;
  int total = 0;
  int done = 0;
  int last_percent = -1;
  int failed_files = 0;
  int output_fd = -1;  // the file being written, owned by `output`
  UniqueFd output;
  UniqueFd output_folder;
  std::string output_leaf;
  const UnpackProgressCallable* progress = nullptr;

  bool FlagIsSet() const { return cancel_flag && cancel_flag->load(); }

  bool SeesCancel() {
    if (!cancelled && FlagIsSet())
      cancelled = true;
    return cancelled;
  }
};

// libmspack's I/O: plain descriptors; the writing pass's output is the
// descriptor the context prepared.
struct CabFile {
  int fd = -1;
  bool owned = false;
  UnpackContext* context = nullptr;
};

struct CabSystem {
  mspack_system base;  // first: libmspack hands it back as `self`
  UnpackContext* context;
};

mspack_file* SysOpen(mspack_system* self, const char* name, int mode) {
  auto* system = reinterpret_cast<CabSystem*>(self);
  if (mode == MSPACK_SYS_OPEN_WRITE) {
    UnpackContext* context = system->context;
    if (!context || std::strcmp(name, kOutputToken) != 0 || context->output_fd < 0)
      return nullptr;
    return reinterpret_cast<mspack_file*>(new CabFile{context->output_fd, false, context});
  }
  if (mode != MSPACK_SYS_OPEN_READ)
    return nullptr;
  vq::platform::Result<UniqueFd> fd = vq::platform::open_for_reading(name);
  return fd ? reinterpret_cast<mspack_file*>(new CabFile{fd->release(), true, nullptr}) : nullptr;
}

void SysClose(mspack_file* file) {
  auto* cab_file = reinterpret_cast<CabFile*>(file);
  if (cab_file && cab_file->owned)
    UniqueFd closing(cab_file->fd);
  delete cab_file;
}

int SysRead(mspack_file* file, void* buffer, int bytes) {
  auto* cab_file = reinterpret_cast<CabFile*>(file);
  const vq::platform::TransferStep step =
      vq::platform::read_some(cab_file->fd, vq::platform::FdKind::Stream, 0, buffer, static_cast<size_t>(bytes));
  return step.error != 0 ? -1 : static_cast<int>(step.bytes);
}

int SysWrite(mspack_file* file, void* buffer, int bytes) {
  auto* cab_file = reinterpret_cast<CabFile*>(file);
  if (cab_file->context && cab_file->context->SeesCancel())
    return -1;
  return vq::platform::write_all(cab_file->fd, buffer, static_cast<size_t>(bytes)).ok() ? bytes : -1;
}

int SysSeek(mspack_file* file, off_t offset, int mode) {
  const int whence = mode == MSPACK_SYS_SEEK_START ? SEEK_SET : mode == MSPACK_SYS_SEEK_CUR ? SEEK_CUR : SEEK_END;
  return vq::platform::seek_file(reinterpret_cast<CabFile*>(file)->fd, offset, whence) ? 0 : -1;
}

off_t SysTell(mspack_file* file) {
  const vq::platform::Result<uint64_t> at = vq::platform::seek_file(reinterpret_cast<CabFile*>(file)->fd, 0, SEEK_CUR);
  return at ? static_cast<off_t>(*at) : -1;
}
void SysMessage(mspack_file*, const char*, ...) {}
void* SysAlloc(mspack_system*, size_t bytes) { return std::malloc(bytes); }
void SysFree(void* pointer) { std::free(pointer); }
void SysCopy(void* source, void* target, size_t bytes) { std::memmove(target, source, bytes); }

CabSystem MakeSystem(UnpackContext* context) {
  CabSystem system{};
  system.base.open = SysOpen;
  system.base.close = SysClose;
  system.base.read = SysRead;
  system.base.write = SysWrite;
  system.base.seek = SysSeek;
  system.base.tell = SysTell;
  system.base.message = SysMessage;
  system.base.alloc = SysAlloc;
  system.base.free = SysFree;
  system.base.copy = SysCopy;
  system.context = context;
  return system;
}

struct Decompressor {
  explicit Decompressor(CabSystem* system) : cab(mspack_create_cab_decompressor(&system->base)) {}
  ~Decompressor() {
    if (cabinet)
      cab->close(cab, cabinet);
    if (cab)
      mspack_destroy_cab_decompressor(cab);
  }
  // The cabinet, or null when it cannot be read or belongs to a set.
  mscabd_cabinet* Open(const std::u16string& path) {
    if (!cab)
      return nullptr;
    // libmspack keeps the name's pointer for later reads.
    path_ = vq::text::to_utf8(path);
    cabinet = cab->open(cab, path_.c_str());
    if (cabinet && (cabinet->flags & (MSCAB_HDR_PREVCAB | MSCAB_HDR_NEXTCAB)))
      return nullptr;
    return cabinet;
  }
  mscab_decompressor* cab = nullptr;
  mscabd_cabinet* cabinet = nullptr;

 private:
  std::string path_;
};

// libmspack refuses a cabinet without files, which is a valid (empty)
// cabinet: one whose header lists no folders and no files and that belongs
// to no set.
bool IsEmptyCabinet(const std::u16string& path) {
  const vq::platform::Result<UniqueFd> fd = vq::platform::open_for_reading(vq::text::to_utf8(path), true);
  cab_raw::Header header{};
  if (!fd || !vq::platform::read_exact_at(fd->get(), 0, &header, sizeof header))
    return false;
  return std::memcmp(header.signature, cab_raw::kSignature, sizeof header.signature) == 0 &&
         header.folder_count.get() == 0 && header.file_count.get() == 0 &&
         !(header.flags.get() & (cab_raw::kFlagPrevCabinet | cab_raw::kFlagNextCabinet));
}

void ReportUnpackProgress(UnpackContext* context, int done, int total) {
  if (!context || total <= 0 || done < 0 || context->FlagIsSet())
    return;
  if (done == 0)
    context->last_percent = -1;
  const int percent = static_cast<int>(static_cast<int64_t>(done) * 100 / total);
  if (percent == context->last_percent)
    return;
  context->last_percent = percent;
  if (context->progress && *context->progress && !context->FlagIsSet())
    (*context->progress)(context->cancel_id, context->task_id, percent);
}

// Makes the folders of `relative` and a fresh file for it (whatever stood
// under its name goes first, so a link or a read-only file there is never
// written through).
bool OpenOutput(UnpackContext* context, const std::string& relative) {
  const size_t slash = relative.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : relative.substr(0, slash);
  context->output_leaf = slash == std::string::npos ? relative : relative.substr(slash + 1);
  int error = 0;
  context->output_folder = vq::platform::make_folders_beneath(context->destination_fd, folder, 0755, &error);
  if (!context->output_folder.valid())
    return false;
  (void)vq::platform::remove_beneath(context->output_folder.get(), context->output_leaf, false);
  context->output =
      vq::platform::create_file_beneath(context->output_folder.get(), context->output_leaf, 0755, 0600, &error);
  context->output_fd = context->output.get();
  return context->output.valid();
}

void DiscardOutput(UnpackContext* context) {
  if (!context->output.valid())
    return;
  context->output = UniqueFd();
  context->output_fd = -1;
  (void)vq::platform::remove_beneath(context->output_folder.get(), context->output_leaf, false);
}

// The library keeps the date and time fields in plain chars; their values
// are small bit fields, read as the unsigned numbers they are.
int DateField(char value) { return static_cast<unsigned char>(value); }

void FinishOutput(UnpackContext* context, const mscabd_file* file) {
  std::tm local{};
  local.tm_year = file->date_y - 1900;
  local.tm_mon = DateField(file->date_m) - 1;
  local.tm_mday = DateField(file->date_d);
  local.tm_hour = DateField(file->time_h);
  local.tm_min = DateField(file->time_m);
  local.tm_sec = DateField(file->time_s);
  local.tm_isdst = -1;
  const time_t when = std::mktime(&local);
  unsigned mode = (file->attribs & MSCAB_ATTRIB_EXEC) ? 0755 : 0644;
  if (file->attribs & MSCAB_ATTRIB_RDONLY)
    mode &= ~0222u;
  // Best effort: the file's bytes are what counts.
  (void)vq::platform::set_mode_and_time(
      context->output.get(), mode,
      when != static_cast<time_t>(-1) ? std::optional<std::timespec>(std::timespec{when, 0}) : std::nullopt);
  context->output = UniqueFd();
  context->output_fd = -1;
}

enum class FileOutcome { kWritten, kSkipped, kFailed, kCancelled };

FileOutcome ExtractOne(Decompressor& decompressor, UnpackContext* context, mscabd_file* file) {
  if (context->SeesCancel())
    return FileOutcome::kSkipped;
  const std::optional<std::string> relative = CabMemberPath(file->filename ? file->filename : "");
  if (!relative || !OpenOutput(context, *relative)) {
    ++context->failed_files;
    return FileOutcome::kSkipped;
  }
  if (context->SeesCancel()) {
    DiscardOutput(context);
    return FileOutcome::kSkipped;
  }
  if (context->total > 0)
    ReportUnpackProgress(context, context->done + 1, context->total);
  const int error = decompressor.cab->extract(decompressor.cab, file, kOutputToken);
  if (error != MSPACK_ERR_OK || context->SeesCancel()) {
    DiscardOutput(context);
    return context->cancelled ? FileOutcome::kCancelled : FileOutcome::kFailed;
  }
  FinishOutput(context, file);
  if (context->total > 0)
    ++context->done;
  return FileOutcome::kWritten;
}

bool ExtractCab(const std::u16string& cabinet, UnpackContext* context) {
  CabSystem system = MakeSystem(context);
  Decompressor decompressor(&system);
  mscabd_cabinet* cab = decompressor.Open(cabinet);
  if (!cab)
    return IsEmptyCabinet(cabinet) && !context->SeesCancel();
  context->SeesCancel();
  for (mscabd_file* file = cab->files; file; file = file->next) {
    const FileOutcome outcome = ExtractOne(decompressor, context, file);
    if (outcome == FileOutcome::kFailed)
      return false;
    if (outcome == FileOutcome::kCancelled)
      break;
  }
  return !context->cancelled && context->failed_files == 0;
}

}  // namespace

std::optional<std::string> CabMemberPath(std::string_view name) {
  if (name.empty() || name.front() == '\\' || name.front() == '/')
    return std::nullopt;
  std::string path;
  size_t at = 0;
  while (at <= name.size()) {
    size_t end = name.find_first_of("\\/", at);
    if (end == std::string_view::npos)
      end = name.size();
    const std::string_view piece = name.substr(at, end - at);
    if (piece == "..")
      return std::nullopt;
    if (!piece.empty() && piece != ".") {
      if (!path.empty())
        path += '/';
      path += piece;
    }
    at = end + 1;
  }
  if (path.empty())
    return std::nullopt;
  return path;
}

bool EnsureDirectory(const std::u16string& path) {
  return path.empty() || vq::platform::create_folders(vq::text::to_utf8(path));
}

int CountCabFiles(const std::u16string& cabinet) {
  UnpackContext context;
  CabSystem system = MakeSystem(&context);
  Decompressor decompressor(&system);
  mscabd_cabinet* cab = decompressor.Open(cabinet);
  if (!cab)
    return IsEmptyCabinet(cabinet) ? 0 : -1;
  int count = 0;
  for (mscabd_file* file = cab->files; file; file = file->next)
    ++count;
  return count;
}

bool UnpackCab(const std::u16string& cabinet, const std::u16string& destination, int* cancel_id, unsigned int task_id,
               const UnpackProgressCallable& progress) {
  const int id = NewCancelId();
  if (cancel_id)
    *cancel_id = id;
  struct Release {
    int id;
    ~Release() { ReleaseCancelId(id); }
  } release{id};
  if (!vq::platform::is_regular_file(vq::text::to_utf8(cabinet)) || !EnsureDirectory(destination))
    return false;
  if (!IsUnpackCancelled(id) && progress)
    progress(id, task_id, 0);
  const int total = CountCabFiles(cabinet);
  if (total < 0)
    return false;
  const vq::platform::Result<UniqueFd> folder = vq::platform::open_folder(vq::text::to_utf8(destination), true);
  if (!folder)
    return false;
  UnpackContext context;
  context.destination_fd = folder->get();
  context.cancel_id = id;
  context.cancel_flag = FindCancelFlag(id);
  context.task_id = task_id;
  context.total = total;
  context.progress = &progress;
  return ExtractCab(cabinet, &context);
}
