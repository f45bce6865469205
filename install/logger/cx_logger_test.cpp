#include "install/logger/cx_logger.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/logfile/log_file.h"
#include "platform/text/utf.h"

namespace {

using vq::platform::read_whole_file;
using vq::platform::ScopedTempFolder;

class CxLoggerTest : public ::testing::Test {
 protected:
  std::string program() const { return temp_ / "Setup_LanEn_x"; }
  std::string data() const { return temp_ / "data"; }
  void WriteIni(const std::string& text) { std::ofstream(temp_ / "xLogConfig.ini") << text; }
  std::string DefaultLogPath() const { return data() + "/Setup_LanEn_x/Logs/Setup_LanEn_x.log"; }
  // The log file's text (UTF-16LE without a mark).
  std::u16string LogText(const std::string& path) const {
    const std::string bytes = read_whole_file(path);
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
      text.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8)));
    return text;
  }

  ScopedTempFolder temp_;
};

// Captures what goes to stderr while it lives.
class StderrCapture {
 public:
  explicit StderrCapture(const std::string& path) {
    fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDERR_FILENO);
    close(fd);
  }
  ~StderrCapture() {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }

 private:
  int saved_ = -1;
};

TEST_F(CxLoggerTest, WithoutConfigurationNothingIsWrittenAndNoFolderMade) {
  CxLogger logger(program(), data());
  logger.Write(u"Merrow - SetupHelper", u"InstallerThread start");
  EXPECT_FALSE(logger.enabled());
  EXPECT_FALSE(std::filesystem::exists(data()));
}

TEST_F(CxLoggerTest, LevelForEveryProgramWritesAFileOfUtf16RecordsWithoutMark) {
  WriteIni("[*]\nlog=2\n[Setup_LanEn_x]\nlog=0\n");
  {
    CxLogger logger(program(), data());
    EXPECT_TRUE(logger.file_output());
    EXPECT_FALSE(logger.debug_output());
    EXPECT_EQ(logger.file_path(), DefaultLogPath());
    logger.Write(u"Merrow - SetupHelper", u"runApp [%s] [%s]", u"/opt/VaultiqMain", u"--from=setup");
  }
  const std::string bytes = read_whole_file(DefaultLogPath());
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_NE(bytes.substr(0, 2), std::string("\xFF\xFE"));
  const std::string text = vq::text::to_utf8(LogText(DefaultLogPath()));
  EXPECT_TRUE(std::regex_match(
      text,
      std::regex(
          R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[Merrow - SetupHelper\] runApp \[/opt/VaultiqMain\] \[--from=setup\]\r\n)")))
      << text;
  EXPECT_EQ(std::filesystem::status(DefaultLogPath()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(CxLoggerTest, LevelThreeWritesTheDebuggerOutputAndTheFile) {
  WriteIni("[Setup_LanEn_x]\nlog=3\nLogDirName=Vaultiq Setup\n");
  const std::string captured = temp_ / "stderr.txt";
  {
    StderrCapture capture(captured);
    CxLogger logger(program(), data());
    logger.Write(u"SetupHelper killApp", u"process=%s will be killed", u"VaultiqMain");
  }
  const std::string path = data() + "/Vaultiq Setup/Logs/Setup_LanEn_x.log";
  EXPECT_NE(vq::text::to_utf8(LogText(path)).find("[SetupHelper killApp] process=VaultiqMain will be killed\r\n"),
            std::string::npos);
  EXPECT_NE(read_whole_file(captured).find("[SetupHelper killApp] process=VaultiqMain will be killed\r\n"),
            std::string::npos);
}

TEST_F(CxLoggerTest, FilterKeepsTagsThatOccurInItsText) {
  struct Case {
    const char* name;
    const char16_t* filter;
    const char16_t* tag;
    bool passes;
  };
  const Case cases[] = {
      {"no filter passes all", u"", u"anything", true},
      {"the same tag", u"Merrow - SetupHelper", u"Merrow - SetupHelper", true},
      {"another tag", u"Merrow - SetupHelper", u"SetupHelper killApp", false},
      {"a tag inside the filter", u"Merrow - SetupHelper", u"Merrow", true},
      {"case matters", u"Merrow - SetupHelper", u"merrow", false},
      {"an empty tag with a filter", u"Merrow - SetupHelper", u"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CxLogger::PassesFilter(c.filter, c.tag), c.passes);
  }

  WriteIni("[Setup_LanEn_x]\nlog=2\nfilter=Merrow - SetupHelper\n");
  {
    CxLogger logger(program(), data());
    logger.Write(u"SetupHelper killApp", u"dropped");
    logger.Write(u"Merrow", u"kept");
  }
  const std::string text = vq::text::to_utf8(LogText(DefaultLogPath()));
  EXPECT_EQ(text.find("dropped"), std::string::npos);
  EXPECT_NE(text.find("[Merrow] kept\r\n"), std::string::npos);
}

TEST_F(CxLoggerTest, LongMessagesAreCutAndTheRecordStillEnds) {
  WriteIni("[*]\nlog=2\n");
  {
    CxLogger logger(program(), data());
    logger.Write(u"t", u"%s", std::u16string(5000, u'x'));
  }
  const std::u16string text = LogText(DefaultLogPath());
  const size_t start = text.find(u"[t] ") + 4;
  EXPECT_EQ(text.size() - start, CxLogger::kMaxMessageUnits + 2);
  EXPECT_EQ(text.substr(text.size() - 3), u"x\r\n");
}

TEST_F(CxLoggerTest, TwoWritersAppendToOneFile) {
  WriteIni("[*]\nlog=2\n");
  CxLogger first(program(), data());
  CxLogger second(program(), data());
  first.Write(u"t", u"one");
  second.Write(u"t", u"two");
  first.Write(u"t", u"three");
  const std::string text = vq::text::to_utf8(LogText(DefaultLogPath()));
  const size_t one = text.find("one\r\n"), two = text.find("two\r\n"), three = text.find("three\r\n");
  ASSERT_NE(three, std::string::npos);
  EXPECT_LT(one, two);
  EXPECT_LT(two, three);
}

TEST_F(CxLoggerTest, UnwritableLogFolderSwitchesFileOutputOff) {
  WriteIni("[*]\nlog=2\n");
  std::ofstream(data()) << "a file where the folder would go";
  CxLogger logger(program(), data());
  EXPECT_FALSE(logger.file_output());
  logger.Write(u"t", u"nothing happens");
}

}  // namespace
