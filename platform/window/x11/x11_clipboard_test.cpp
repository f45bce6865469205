#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/process/missing_tool_test_support.h"
#include "platform/text/utf.h"
#include "platform/window/clipboard.h"
#include "platform/window/x11/x11_test_fixture.h"

namespace vq::win::x11::testing {
namespace {

// xclip as the other program: runs with the test's display, its standard
// input fed and its output collected while the backend keeps answering.
class X11ClipboardTest : public X11Test {
 protected:
  void SetUp() override {
    if (!program_exists("xclip"))
      VQ_SKIP_MISSING_TOOL() << "xclip is not installed (Debian package xclip)";
    X11Test::SetUp();
  }

  pid_t spawn(const std::vector<std::string>& args, int* in, int* out) {
    int to_child[2];
    int from_child[2];
    EXPECT_EQ(::pipe2(to_child, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(from_child, O_CLOEXEC), 0);
    const std::string display = server_->display();
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(to_child[0], 0);
      ::dup2(from_child[1], 1);
      ::setenv("DISPLAY", display.c_str(), 1);
      std::vector<char*> argv;
      for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    *in = to_child[1];
    *out = from_child[0];
    return pid;
  }

  // Collects the child's output until it closes it, pumping our events
  // meanwhile (the child may be asking us for the selection); bounded.
  std::string collect(pid_t pid, int out) {
    std::string text;
    for (int i = 0; i < 1000; ++i) {
      pump();
      pollfd pfd{out, POLLIN, 0};
      if (::poll(&pfd, 1, 10) <= 0)
        continue;
      char buffer[4096];
      const ssize_t n = ::read(out, buffer, sizeof buffer);
      if (n <= 0)
        break;
      text.append(buffer, static_cast<size_t>(n));
    }
    ::close(out);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return text;
  }
};

TEST_F(X11ClipboardTest, TextWeCopyIsReadByAnotherProgramAsUtf8) {
  const std::u16string text = u"Recovered: r\u00e9sum\u00e9.docx \U0001F600";
  ASSERT_TRUE(set_clipboard_text(text));
  int in = -1;
  int out = -1;
  const pid_t pid = spawn({"xclip", "-selection", "clipboard", "-o"}, &in, &out);
  ::close(in);
  EXPECT_EQ(collect(pid, out), text::to_utf8(text));
  EXPECT_EQ(get_clipboard_text(), text) << "still ours";
}

TEST_F(X11ClipboardTest, TextAnotherProgramCopiesIsReadBackWhateverItsSize) {
  struct Case {
    const char* name;
    std::u16string text;
  };
  std::u16string large;
  for (int i = 0; large.size() < 1500000; ++i)
    large += u"line " + text::from_utf8(std::to_string(i)) + u" \u00fcber \u4e2d\u6587\n";
  const Case cases[] = {
      {"short", u"caf\u00e9 \U0001F4BE"},
      {"large enough for pieces", large},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Atom clipboard = XInternAtom(peer_, "CLIPBOARD", False);
    const Window before = XGetSelectionOwner(peer_, clipboard);
    int in = -1;
    int out = -1;
    // -quiet keeps xclip in front, serving until it has served one request.
    const pid_t pid = spawn({"xclip", "-selection", "clipboard", "-i", "-quiet", "-loops", "1"}, &in, &out);
    const std::string bytes = text::to_utf8(c.text);
    ASSERT_EQ(::write(in, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(in);
    // A bounded wait for xclip to own the selection: it says nothing when it does.
    Window owner = before;
    for (int i = 0; i < 500 && (owner == None || owner == before); ++i) {
      ::poll(nullptr, 0, 10);
      owner = XGetSelectionOwner(peer_, clipboard);
    }
    pump();
    const std::optional<std::u16string> got = get_clipboard_text();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->size(), c.text.size());
    EXPECT_TRUE(*got == c.text);
    collect(pid, out);
  }
}

}  // namespace
}  // namespace vq::win::x11::testing
