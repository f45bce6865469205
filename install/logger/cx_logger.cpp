#include "install/logger/cx_logger.h"

#include <time.h>

#include "platform/fd/fd_io.h"
#include "platform/fd/file.h"
#include "platform/folders/folders.h"
#include "platform/ini/ini_file.h"
#include "platform/logfile/log_file.h"
#include "platform/text/utf.h"

namespace {

constexpr char kConfigFileName[] = "xLogConfig.ini";

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::u16string LocalTimeText() {
  const time_t now = time(nullptr);
  struct tm parts = {};
  char text[32] = {};
  if (localtime_r(&now, &parts) == nullptr || strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &parts) == 0)
    return u"";
  return vq::text::widen_ascii(text);
}

}  // namespace

CxLogger::CxLogger(const std::string& program_path, const std::string& data_folder) {
  const std::string program_name = FileNameOf(program_path);
  const std::u16string section = vq::text::from_utf8(program_name);
  vq::platform::IniFile ini;
  if (vq::platform::IniFile::load(vq::platform::join_path(FolderOf(program_path), kConfigFileName), &ini) !=
      vq::platform::IniFile::LoadStatus::Ok)
    return;
  const int level = ini.get_int(u"*", u"log", ini.get_int(section, u"log", 0));
  filter_ = ini.get_string(section, u"filter", u"").substr(0, kMaxFilterUnits);
  const std::u16string dir_name = ini.get_string(section, u"LogDirName", section);
  debug_output_ = (level & 1) != 0;
  if ((level & 2) != 0)
    OpenFile(data_folder, dir_name, program_name);
}

CxLogger::~CxLogger() = default;

CxLogger* CxLogger::Instance() {
  static CxLogger* const logger = [] {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    const std::string program = length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string("Setup");
    return new CxLogger(program, vq::platform::xdg_data_home());  // lives until the process ends
  }();
  return logger;
}

void CxLogger::OpenFile(const std::string& data_folder, const std::u16string& dir_name,
                        const std::string& program_name) {
  if (data_folder.empty())
    return;
  const std::string folder =
      vq::platform::join_path(vq::platform::join_path(data_folder, vq::text::to_utf8(dir_name)), "Logs");
  if (!vq::platform::create_folders(folder, 0700))
    return;
  const std::string path = vq::platform::join_path(folder, program_name + ".log");
  vq::platform::Result<vq::platform::UniqueFd> fd = vq::platform::open_for_appending(path, 0600);
  if (!fd)
    return;
  file_ = std::move(*fd);
  file_path_ = path;
  file_output_ = true;
}

std::u16string CxLogger::Record(std::u16string_view time_text, std::u16string_view tag, std::u16string_view message) {
  std::u16string record;
  record.reserve(time_text.size() + tag.size() + message.size() + 8);
  record.append(time_text).append(u" [").append(tag).append(u"] ").append(message).append(u"\r\n");
  return record;
}

bool CxLogger::PassesFilter(std::u16string_view filter, std::u16string_view tag) {
  return filter.empty() || (!tag.empty() && filter.find(tag) != std::u16string_view::npos);
}

void CxLogger::WriteFormatted(std::u16string_view tag, std::u16string_view format,
                              std::initializer_list<vq::text::FormatArg> args) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!PassesFilter(filter_, tag))
    return;
  std::u16string message =
      vq::text::format_args(format, std::span<const vq::text::FormatArg>(args.begin(), args.size()));
  if (message.size() > kMaxMessageUnits)
    message.resize(kMaxMessageUnits);
  const std::u16string record = Record(LocalTimeText(), tag, message);
  if (debug_output_)
    vq::platform::write_debug_output(record);
  if (file_output_ && file_.valid()) {
    const std::string bytes = vq::platform::utf16le_bytes(record);
    (void)vq::platform::write_all(file_.get(), bytes.data(), bytes.size());
  }
}
