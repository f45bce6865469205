// The folder one preview works in: a fresh folder with mode 0700 in the
// user's private temporary folder, holding the document's copy, the
// converter's profile and temporaries, and the PDF. Everything in it goes
// when the object goes. Any thread; nothing throws.
#pragma once

#include <memory>
#include <string>

namespace vq::office {

class JobFolder {
 public:
  // Null when the temporary folder cannot be had or made safe.
  static std::unique_ptr<JobFolder> create();
  ~JobFolder();
  JobFolder(const JobFolder&) = delete;
  JobFolder& operator=(const JobFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  explicit JobFolder(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

}  // namespace vq::office
