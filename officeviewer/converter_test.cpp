#include "officeviewer/converter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/folders/scoped_temp_folder_test_support.h"

namespace vq::office {
namespace {

using std::chrono::milliseconds;

TEST(Converter, ArgumentsGiveEachDocumentItsFilterAndAProfileOfItsOwn) {
  struct Case {
    DocumentKind kind;
    std::string job_folder;
    std::string filter;
    std::string profile;
  };
  const Case cases[] = {
      {DocumentKind::text, "/tmp/job", "pdf:writer_pdf_Export", "-env:UserInstallation=file:///tmp/job/profile"},
      {DocumentKind::spreadsheet, "/tmp/a b%", "pdf:calc_pdf_Export",
       "-env:UserInstallation=file:///tmp/a%20b%25/profile"},
      {DocumentKind::presentation, "/tmp/\xC3\xA9", "pdf:impress_pdf_Export",
       "-env:UserInstallation=file:///tmp/%C3%A9/profile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    const std::vector<std::string> arguments =
        converter_arguments(ConversionRequest{"/usr/bin/soffice", "/docs/-report.docx", c.kind, c.job_folder});
    const std::vector<std::string> expected = {
        "--headless",   "--norestore", "--nologo", "--nolockcheck",       c.profile,
        "--convert-to", c.filter,      "--outdir", c.job_folder + "/pdf", "/docs/-report.docx"};
    EXPECT_EQ(arguments, expected);
  }
  const std::string& settings = converter_profile_settings();
  EXPECT_NE(settings.find("<prop oor:name=\"MacroSecurityLevel\" oor:op=\"fuse\"><value>3</value>"), std::string::npos);
  EXPECT_NE(settings.find("<prop oor:name=\"DisableMacrosExecution\" oor:op=\"fuse\"><value>true</value>"),
            std::string::npos);
}

// Whether the process runs (a zombie does not). Read without a stream
// buffer's iterator, which throws when the process ends during the read.
bool runs(int pid) {
  const std::string text = platform::read_whole_file("/proc/" + std::to_string(pid) + "/stat");
  const size_t end = text.rfind(')');
  return end != std::string::npos && end + 2 < text.size() && text[end + 2] != 'Z' && text[end + 2] != 'X';
}

TEST(Converter, AConversionOverTimeEndsWithEverythingItStarted) {
  platform::ScopedTempFolder temp;
  const std::string script = temp / "converter.sh";
  // Starts a helper, records its pid, and waits for it.
  {
    std::ofstream out(script);
    out << "#!/bin/sh\nsleep 600 &\necho $! > \"$TMPDIR/helper\"\nwait\n";
  }
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  std::shared_ptr<Conversion> conversion =
      Conversion::start(ConversionRequest{script, temp / "in.docx", DocumentKind::text, temp.path()});
  ASSERT_TRUE(conversion);
  struct stat info {};
  ASSERT_EQ(::stat((temp / "profile/user/registrymodifications.xcu").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(platform::read_whole_file(temp / "profile/user/registrymodifications.xcu"), converter_profile_settings());

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int helper = 0;
  while (helper == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(10));
    helper = std::atoi(platform::read_whole_file(temp / "helper").c_str());
  }
  ASSERT_GT(helper, 0) << "the helper never reported itself";
  EXPECT_FALSE(conversion->wait(milliseconds(100))) << "the time ran out";
  while ((runs(helper) || runs(conversion->leader())) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(milliseconds(10));
  EXPECT_FALSE(runs(helper));
  EXPECT_FALSE(runs(conversion->leader()));
  EXPECT_FALSE(converted_pdf(temp.path()));
}

TEST(Converter, FindsThePdfItWrote) {
  platform::ScopedTempFolder temp;
  EXPECT_FALSE(converted_pdf(temp.path())) << "no folder";
  std::filesystem::create_directories(temp / "pdf/sub.pdf");
  { std::ofstream(temp / "pdf/notes.txt") << "x"; }
  EXPECT_FALSE(converted_pdf(temp.path())) << "neither a folder nor another file counts";
  { std::ofstream(temp / "pdf/report.pdf") << "%PDF"; }
  EXPECT_EQ(converted_pdf(temp.path()), temp / "pdf/report.pdf");
}

}  // namespace
}  // namespace vq::office
