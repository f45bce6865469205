#include "common/crash_reporter.h"

#include "common/maker_libs.h"
#include "platform/folders/folders.h"
#include "platform/text/utf.h"

CrashReporter::CrashReporter() : CrashReporter(vq::text::to_utf8(FindMakerDll(kCrashReporterModule))) {}

CrashReporter::CrashReporter(const std::string& path) {
  if (!path.empty() && vq::platform::is_regular_file(path))
    module_ = vq::platform::Module::load_path(path);
}

void CrashReporter::Initialize() { Call("Initialize"); }

void CrashReporter::OnExiting() { Call("OnExiting"); }

void CrashReporter::Call(const char* export_name) {
  using Entry = void (*)();
  if (auto entry = reinterpret_cast<Entry>(module_.symbol(export_name)))
    entry();
}
