#include "updateagent/package_start.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "http/http_test_support.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"

namespace {

using update_interface_helper::UpdateTaskInfo;
using vq::platform::ScopedTempFolder;

TEST(PackageStartTest, ParametersFollowTheAnswerAndTheTask) {
  struct Case {
    const char* name;
    const char16_t* install_params;
    const char16_t* ext_param;
    const char16_t* silent_switch;
    int answer_is_silent;
    const char16_t* tid_arg_prefix;
    const char16_t* expected;
  };
  const Case cases[] = {
      {"not silent drops the switch", u"/S --from=up", u"", u"/S", 0, u"", u" --from=up"},
      {"silent adds the switch once", u"--from=up", u"", u"/S", 1, u"", u"--from=up /S"},
      {"silent keeps a switch already there", u"/S --from=up", u"", u"/S", 1, u"", u"/S --from=up"},
      {"an empty switch changes nothing", u"--from=up", u"", u"", 0, u"", u"--from=up"},
      {"extParam replaces the caller's", u"--from=up", u"--ext", u"", 1, u"", u"--ext"},
      {"the tid goes last", u"--a", u"", u"/S", 1, u"--tid=", u"--a /S --tid=0123ABCD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateTaskInfo task;
    task.install_params = c.install_params;
    task.ext_param = c.ext_param;
    task.silent_switch = c.silent_switch;
    task.answer_is_silent = c.answer_is_silent;
    task.tid_arg_prefix = c.tid_arg_prefix;
    task.tid = u"0123ABCD";
    EXPECT_EQ(vq::text::to_utf8(BuildPackageParameters(task)), vq::text::to_utf8(c.expected));
  }
}

TEST(PackageStartTest, TheBrowserEngineGetsItsOwnSwitches) {
  vq::http_testing::ScopedNetworkHome home;
  UpdateTaskInfo task;
  task.product_key = u"BRZ";
  task.caller_window = vq::win::Hwnd{4242};
  task.ext_param = u"--ext";
  task.silent_switch = u"/S";
  task.tid_arg_prefix = u"--tid=";
  const std::string folder = home.folder() / "data/brzcoresdk";
  EXPECT_EQ(vq::text::to_utf8(BuildPackageParameters(task)),
            "--silent-install --force-install=ignoreold --notify-window=4242 --brzcore-install --brzcore-forsdk "
            "--install-path=\"" +
                folder + "\"");
  struct stat st {};
  EXPECT_TRUE(stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) << "the install folder is made";
  task.install_params = u"--mine";
  EXPECT_EQ(vq::text::to_utf8(BuildPackageParameters(task)), "--mine") << "no switch and no tid added";
}

TEST(PackageStartTest, StartsTheProgramWithTheWordsOfTheParameters) {
  ScopedTempFolder temp;
  const std::string fifo = temp / "args";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  const std::string program = temp / "package";
  std::ofstream(program) << "#!/bin/sh\nprintf '[%s]' \"$@\" > " << fifo << "\n";
  // Not executable yet: the start makes it so.
  int error = -1;
  ASSERT_TRUE(StartPackage(vq::text::from_utf8(program), u"--silent \"two words\" --tid=AB", &error));
  pollfd ready{reader, POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, 30000), 1);
  char buffer[256] = {};
  std::string text;
  for (ssize_t got; (got = read(reader, buffer, sizeof buffer)) != 0;) {
    if (got > 0)
      text.append(buffer, static_cast<size_t>(got));
    else if (errno == EAGAIN)
      poll(&ready, 1, 30000);
    else
      break;
  }
  close(reader);
  EXPECT_EQ(text, "[--silent][two words][--tid=AB]");
}

TEST(PackageStartTest, AProgramThatCannotStartIsReported) {
  ScopedTempFolder temp;
  int error = 0;
  EXPECT_FALSE(StartPackage(vq::text::from_utf8(temp / "missing"), u"--x", &error));
  EXPECT_NE(error, 0);
  const std::string not_a_program = temp / "data.bin";
  std::ofstream(not_a_program) << "\x01\x02\x03 not a program";
  EXPECT_FALSE(StartPackage(vq::text::from_utf8(not_a_program), u"", &error));
  EXPECT_NE(error, 0);
}

}  // namespace
