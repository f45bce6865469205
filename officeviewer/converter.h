// One run of the LibreOffice converter, turning a document into PDF inside
// the preview's job folder.
//
// The converter gets a profile of its own in the job folder, so previews
// running side by side never meet, with macros switched off at the highest
// security level; its temporary files go to the job folder too. It is started
// from an argument vector, never through a shell, as the leader of a process
// group: ending a conversion ends the converter and whatever it started (the
// converter hands its work to a child process).
//
// Threads: the worker starts and waits; the preview window may end a
// conversion from its own thread at any time.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "officeviewer/document_kinds.h"
#include "platform/wait/process_handle.h"

namespace vq::office {

struct ConversionRequest {
  std::string converter;  // absolute path of the program
  std::string input;      // absolute path of the document
  DocumentKind kind = DocumentKind::text;
  std::string job_folder;  // where the profile, temporaries and PDF go
};

// The converter's arguments (after the program name).
std::vector<std::string> converter_arguments(const ConversionRequest& request);

// The profile's settings ("registrymodifications.xcu"): macros off at the
// highest security level, and this version marked as started before, which
// spares a fresh profile the converter's drawing self-tests (many seconds).
const std::string& converter_profile_settings();

// The folder of the job folder the PDF is written to.
inline constexpr char kPdfFolder[] = "pdf";

class Conversion {
 public:
  // Writes the profile and starts the converter; null when either fails.
  static std::shared_ptr<Conversion> start(const ConversionRequest& request);
  ~Conversion();
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;

  // Waits until the converter ends, at most `limit`; a converter that runs
  // longer is ended. True when it ended by itself in time.
  bool wait(std::chrono::milliseconds limit);
  // Ends the converter and everything it started, unless that is known to
  // have ended. Any thread, any number of times.
  void end();
  // The process group's leader.
  int leader() const { return leader_; }

 private:
  Conversion(int leader, platform::ProcessHandle process) : leader_(leader), process_(std::move(process)) {}

  const int leader_;
  const platform::ProcessHandle process_;
  std::mutex mu_;
  bool over_ = false;  // the group was swept after its leader ended
};

// The PDF the converter wrote into the job folder, if any.
std::optional<std::string> converted_pdf(const std::string& job_folder);

}  // namespace vq::office
