#include "officeviewer/job_folder.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

#include "platform/folders/folders.h"

namespace vq::office {

std::unique_ptr<JobFolder> JobFolder::create() {
  const std::string temp = platform::private_temp_folder();
  if (temp.empty())
    return nullptr;
  std::string pattern = temp + "/office-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr)
    return nullptr;
  return std::unique_ptr<JobFolder>(new JobFolder(std::move(pattern)));
}

JobFolder::~JobFolder() {
  // remove_all removes links themselves, never what they point to.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace vq::office
