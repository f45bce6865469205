#include "officeviewer/converter.h"

#include <filesystem>
#include <system_error>

#include "platform/fd/fd_io.h"
#include "platform/folders/beneath.h"
#include "platform/folders/folders.h"
#include "platform/process/run_process.h"

namespace vq::office {

namespace {

// The converter reads its profile as a file URL.
std::string file_url(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                       c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

bool write_profile(const std::string& job_folder) {
  const std::string user = job_folder + "/profile/user";
  if (!platform::create_folders(user, 0700))
    return false;
  int error = 0;
  platform::UniqueFd fd = platform::create_new_file(user + "/registrymodifications.xcu", 0600, &error);
  const std::string& text = converter_profile_settings();
  return fd.valid() && platform::write_all(fd.get(), text.data(), text.size()).ok() && fd.close() == 0;
}

}  // namespace

std::vector<std::string> converter_arguments(const ConversionRequest& request) {
  return {"--headless",
          "--norestore",
          "--nologo",
          "--nolockcheck",
          "-env:UserInstallation=" + file_url(request.job_folder + "/profile"),
          "--convert-to",
          std::string("pdf:") + pdf_export_filter(request.kind),
          "--outdir",
          request.job_folder + "/" + kPdfFolder,
          request.input};
}

const std::string& converter_profile_settings() {
  static const std::string kText =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
      "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
      "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\"><prop oor:name=\"MacroSecurityLevel\" "
      "oor:op=\"fuse\"><value>3</value></prop></item>\n"
      "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\"><prop oor:name=\"DisableMacrosExecution\" "
      "oor:op=\"fuse\"><value>true</value></prop></item>\n"
      "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
      "oor:op=\"fuse\"><value>99.9</value></prop></item>\n"
      "</oor:items>\n";
  return kText;
}

std::shared_ptr<Conversion> Conversion::start(const ConversionRequest& request) {
  if (!write_profile(request.job_folder))
    return nullptr;
  const std::vector<std::string> environment = {"TMPDIR=" + request.job_folder};
  const platform::ProcessOutcome outcome =
      platform::start_process_group(request.converter, converter_arguments(request), environment);
  if (!outcome.started)
    return nullptr;
  // A converter that already ended leaves an invalid handle; the wait then
  // returns at once.
  return std::shared_ptr<Conversion>(new Conversion(outcome.pid, platform::ProcessHandle::open(outcome.pid)));
}

Conversion::~Conversion() { end(); }

bool Conversion::wait(std::chrono::milliseconds limit) {
  bool in_time = true;
  if (process_.valid())
    in_time = platform::wait_for_single_object(process_.handle(), limit) == platform::WAIT_OBJECT_0;
  // A converter's helpers that outlive it end with it.
  std::lock_guard lock(mu_);
  if (!over_)
    platform::end_process_group(leader_);
  over_ = true;
  return in_time;
}

void Conversion::end() {
  std::lock_guard lock(mu_);
  if (!over_)
    platform::end_process_group(leader_);
}

std::optional<std::string> converted_pdf(const std::string& job_folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(job_folder + "/" + kPdfFolder, error)) {
    if (entry.is_regular_file(error) && entry.path().extension() == ".pdf")
      return entry.path().string();
  }
  return std::nullopt;
}

}  // namespace vq::office
