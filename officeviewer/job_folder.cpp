#include "officeviewer/job_folder.h"

#include <filesystem>
#include <system_error>

#include "platform/folders/folders.h"

namespace vq::office {

std::unique_ptr<JobFolder> JobFolder::create() {
  const std::string temp = platform::private_temp_folder();
  if (temp.empty())
    return nullptr;
  platform::Result<std::string> folder = platform::create_unique_folder(temp + "/office-");
  if (!folder)
    return nullptr;
  return std::unique_ptr<JobFolder>(new JobFolder(std::move(*folder)));
}

JobFolder::~JobFolder() {
  // remove_all removes links themselves, never what they point to.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace vq::office
