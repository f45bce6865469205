#include "platform/logfile/log_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>
#include <vector>

#include "platform/compiler/container_warnings.h"
#include "platform/folders/scoped_temp_folder_test_support.h"

namespace vq::platform {
namespace {

TEST(LogFile, NewFileGetsOneByteOrderMarkAndPrivateMode) {
  ScopedTempFolder temp;
  std::string path = temp / "a.log";
  ASSERT_TRUE(append_log_line(path, u"A\r\n"));
  ASSERT_TRUE(append_log_line(path, u"\u4E2D\r\n"));
  EXPECT_EQ(read_whole_file(path), "\xFF\xFE" + utf16le_bytes(u"A\r\n\u4E2D\r\n"));
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(LogFile, SymbolicLinkAndMissingFolderAreRefused) {
  ScopedTempFolder temp;
  std::string target = temp / "target";
  std::ofstream(target) << "keep";
  ASSERT_EQ(symlink(target.c_str(), (temp / "link.log").c_str()), 0);
  EXPECT_FALSE(append_log_line(temp / "link.log", u"x"));
  EXPECT_EQ(read_whole_file(target), "keep");
  EXPECT_FALSE(append_log_line(temp / "missing/a.log", u"x"));
}

TEST(LogFile, LinesFromManyThreadsStayWhole) {
  ScopedTempFolder temp;
  std::string path = temp / "many.log";
  constexpr int kThreads = 4, kLines = 50;
  std::vector<std::u16string> lines;
  // GCC 12 at -O3 sees std::string's copy pass a bound its own size check rules out.
  VQ_CONTAINER_WARNINGS_OFF
  for (int t = 0; t < kThreads; ++t)
    lines.push_back(std::u16string(1, static_cast<char16_t>(u'a' + t)) + std::u16string(199, u'x') + u"\r\n");
  VQ_CONTAINER_WARNINGS_ON
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kLines; ++i)
        (void)append_log_line(path, lines[t]);
    });
  }
  for (std::thread& t : threads)
    t.join();
  std::string bytes = read_whole_file(path);
  const size_t line_bytes = lines[0].size() * 2;
  ASSERT_EQ(bytes.size(), 2 + kThreads * kLines * line_bytes);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  for (size_t pos = 2; pos < bytes.size(); pos += line_bytes) {
    int t = bytes[pos] - 'a';
    ASSERT_TRUE(t >= 0 && t < kThreads) << "line at byte " << pos;
    EXPECT_EQ(bytes.substr(pos, line_bytes), utf16le_bytes(lines[t])) << "line at byte " << pos;
  }
}

}  // namespace
}  // namespace vq::platform
