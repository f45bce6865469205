#include "common/log_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"

namespace {

using vq::platform::ScopedTempFolder;
using vq::platform::SettingsStore;

std::u16string ReadUtf16File(const std::string& path, bool* had_mark) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  std::string raw = bytes.str();
  *had_mark = raw.size() >= 2 && raw[0] == '\xFF' && raw[1] == '\xFE';
  std::u16string text;
  for (size_t i = *had_mark ? 2 : 0; i + 1 < raw.size(); i += 2)
    text += static_cast<char16_t>(static_cast<uint8_t>(raw[i]) | static_cast<uint8_t>(raw[i + 1]) << 8);
  return text;
}

class LogWriterTest : public ::testing::Test {
 protected:
  LogWriter Make(uint32_t log_switch) {
    return LogWriter(
        log_switch, folder_, file_, [] { return LogTime{2024, 5, 6, 7, 8, 9}; },
        [this](std::u16string_view line) { debug_.emplace_back(line); });
  }
  std::u16string FileText() {
    bool mark = false;
    std::u16string text = ReadUtf16File(file_, &mark);
    EXPECT_TRUE(text.empty() || mark);
    return text;
  }
  template <typename... Args>
  void Log(const LogWriter& writer, int level, std::u16string_view format, const Args&... args) {
    writer.Print(level, u"VaultiqMainApp::Run", 59, format, args...);
  }

  ScopedTempFolder temp_;
  std::string folder_ = temp_ / "{0B63918C-A564-4740-9B70-63AB8458DE69}";
  std::string file_ = folder_ + "/RiriRUDiro.log";
  std::vector<std::u16string> debug_;
};

TEST_F(LogWriterTest, SwitchDecidesWhereLinesGo) {
  struct Case {
    const char* name;
    uint32_t log_switch;
    int level;
    bool to_debugger;
    bool to_file;
  };
  const Case cases[] = {
      {"off, fixme", 0, kLogFixme, false, false},
      {"off, error", 0, kLogError, false, true},
      {"debugger, trace", 1, kLogTrace, true, false},
      {"debugger, error", 1, kLogError, true, true},
      {"file, trace", 2, kLogTrace, false, true},
      {"both, warn", 3, kLogWarn, true, true},
      {"other bits only, trace", 4, kLogTrace, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder_);
    debug_.clear();
    Log(Make(c.log_switch), c.level, u"x");
    EXPECT_EQ(debug_.size(), c.to_debugger ? 1u : 0u);
    EXPECT_EQ(FileText().empty(), !c.to_file);
    struct stat st {};
    EXPECT_EQ(stat(folder_.c_str(), &st) == 0, c.to_file);  // no folder unless written
  }
}

TEST_F(LogWriterTest, LineLayoutAndLevelWords) {
  struct Case {
    int level;
    const char16_t* word;
  };
  const Case cases[] = {{1, u"err:"}, {2, u"fixme:"}, {3, u"trace:"}, {4, u"warn:"}, {5, u"trace:"}, {8, u"trace:"}};
  LogWriter writer = Make(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    debug_.clear();
    Log(writer, c.level, u"LoginServer init failed.");
    ASSERT_EQ(debug_.size(), 1u);
    EXPECT_EQ(debug_[0], u"2024-05-06 07:08:09 (VaultiqMainApp::Run:59) " + std::u16string(c.word) +
                             u" LoginServer init failed.\r\n");
  }
}

TEST_F(LogWriterTest, MessagesUseWindowsFormatRulesAndAreNeverCut) {
  LogWriter writer = Make(2);
  Log(writer, kLogTrace, u"%s|%S|%I64d|%.4d", u"wide", "narrow", int64_t(-5000000000), 7);
  std::u16string long_text(3000, u'y');
  Log(writer, kLogTrace, u"%s", long_text);
  std::u16string prefix = u"2024-05-06 07:08:09 (VaultiqMainApp::Run:59) trace: ";
  EXPECT_EQ(FileText(), prefix + u"wide|narrow|-5000000000|0007\r\n" + prefix + long_text + u"\r\n");
  struct stat st {};
  ASSERT_EQ(stat(file_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(LogSwitch, ReadFromTheCurrentUsersSettings) {
  ScopedTempFolder temp;
  SettingsStore store(temp.path());
  const std::u16string key = u"{0B63918C-A564-4740-9B70-63AB8458DE69}\\RiriRUDiro";
  EXPECT_EQ(LogWriter::ReadSwitch(store, kMainLogName), 0u);
  EXPECT_EQ(store.set_string(key, u"type", u"2"), vq::platform::SettingsStatus::Ok);
  EXPECT_EQ(LogWriter::ReadSwitch(store, kMainLogName), 0u);  // a string counts as 0
  EXPECT_EQ(store.set_dword(key, u"type", 2), vq::platform::SettingsStatus::Ok);
  EXPECT_EQ(LogWriter::ReadSwitch(store, kMainLogName), 2u);
  EXPECT_EQ(LogWriter::ReadSwitch(store, u"NuvLoginServerLogs"), 0u);
}

TEST(ProcessLog, ErrorsReachTheFileInThePrivateTemporaryFolder) {
  ScopedTempFolder temp;
  setenv("XDG_CACHE_HOME", (temp / "cache").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (temp / "config").c_str(), 1);
  VQ_LOG(kLogTrace, u"not written while the switch is off");
  VQ_LOG(kLogError, u"InitKrLogic failed with error code %d", 3);
  bool mark = false;
  std::u16string text =
      ReadUtf16File(temp / "cache/Vaultiq/tmp/{0B63918C-A564-4740-9B70-63AB8458DE69}/RiriRUDiro.log", &mark);
  EXPECT_TRUE(mark);
  EXPECT_NE(text.find(u"ProcessLog_ErrorsReachTheFileInThePrivateTemporaryFolder_Test::TestBody:"),
            std::u16string::npos);
  EXPECT_NE(text.find(u") err: InitKrLogic failed with error code 3\r\n"), std::u16string::npos);
  EXPECT_EQ(text.find(u"not written"), std::u16string::npos);
}

TEST(LogFunctionText, FromPrettyFunction) {
  struct Case {
    const char* pretty;
    const char16_t* text;
  };
  const Case cases[] = {
      {"void VaultiqMainApp::init()", u"VaultiqMainApp::init"},
      {"int KrLogicManager::InitKrLogic(int, const char*) const", u"KrLogicManager::InitKrLogic"},
      {"VaultiqMainApp::init()::<lambda()>", u"VaultiqMainApp::init"},
      {"std::map<int, int> A::B::f(std::vector<int>)", u"A::B::f"},
      {"bool Foo::operator()(int)", u"Foo::operator()"},
      {"int main()", u"main"},
      {"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pretty);
    EXPECT_EQ(LogFunctionText(c.pretty), c.text);
  }
}

}  // namespace
