#include "common/browser_scheme.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/log_capture_test_support.h"
#include "platform/folders/folders.h"
#include "platform/folders/scoped_env_test_support.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What the desktop's own tool says opens the scheme's addresses.
std::string DefaultHandler(const std::string& scheme) {
  const std::string command = "xdg-mime query default x-scheme-handler/" + scheme + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr)
    return "<no xdg-mime>";
  char line[256] = {};
  const bool got = ::fgets(line, sizeof line, pipe) != nullptr;
  ::pclose(pipe);
  std::string text = got ? line : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  return text;
}

// A fresh home whose default data and configuration folders the
// registration writes to.
class BrowserScheme : public ::testing::Test {
 protected:
  BrowserScheme() {
    env_.set("HOME", home_.path().c_str());
    env_.set("XDG_DATA_HOME", nullptr);
    env_.set("XDG_CONFIG_HOME", nullptr);
  }

  vq::platform::ScopedTempFolder home_;

 private:
  vq::platform::ScopedEnv env_;
};

TEST_F(BrowserScheme, TheSchemeOpensThisProgramForTheUserAlone) {
  ASSERT_TRUE(vq::platform::create_folders(home_ / ".config"));
  std::ofstream(home_ / ".config/mimeapps.list")
      << "[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n"
         "x-scheme-handler/nuvloginserver-probe=old.desktop\ntext/html=browser.desktop\n";

  ASSERT_TRUE(RegisterBrowserCallbackScheme(u"Probe", u"/opt/vault iq/NuvLoginServer"));
  ASSERT_TRUE(RegisterBrowserCallbackScheme(u"Probe", u"/opt/vault iq/NuvLoginServer")) << "again changes nothing";
  EXPECT_EQ(DefaultHandler("nuvloginserver-probe"), "nuvloginserver-probe.desktop");
  EXPECT_EQ(ReadText(home_ / ".config/mimeapps.list"),
            "[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n"
            "x-scheme-handler/nuvloginserver-probe=nuvloginserver-probe.desktop\ntext/html=browser.desktop\n")
      << "the user's other choices stay";
  const std::string entry = ReadText(home_ / ".local/share/applications/nuvloginserver-probe.desktop");
  EXPECT_NE(entry.find("\nExec=\"/opt/vault iq/NuvLoginServer\" %u\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nMimeType=x-scheme-handler/nuvloginserver-probe;\n"), std::string::npos) << entry;
}

TEST_F(BrowserScheme, AListThatCannotBeReadAsAFileIsNotReplaced) {
  ASSERT_TRUE(vq::platform::create_folders(home_ / ".config"));
  const std::string users = "[Default Applications]\ntext/html=browser.desktop\n";
  std::ofstream(home_ / "dotfiles-mimeapps.list") << users;
  ASSERT_EQ(symlink((home_ / "dotfiles-mimeapps.list").c_str(), (home_ / ".config/mimeapps.list").c_str()), 0);
  EXPECT_FALSE(RegisterBrowserCallbackScheme(u"Probe", u"/opt/NuvLoginServer"));
  EXPECT_TRUE(std::filesystem::is_symlink(home_ / ".config/mimeapps.list")) << "the user's link stays";
  EXPECT_EQ(ReadText(home_ / "dotfiles-mimeapps.list"), users);
}

TEST_F(BrowserScheme, ANameNoSchemeCanCarryIsNotRegistered) {
  const size_t mark = vq::testing::LogCapture::Mark();
  EXPECT_FALSE(RegisterBrowserCallbackScheme(u"a b", u"/opt/NuvLoginServer"));
  EXPECT_FALSE(RegisterBrowserCallbackScheme(u"", u"/opt/NuvLoginServer"));
  EXPECT_TRUE(vq::testing::LogCapture::Has(mark, u"NuvLoginHelper::RegisterBrowserCallbackScheme",
                                           u"[NuvBrowser]RegisterScheme: appName[a b] cannot name a URL scheme"));
  EXPECT_FALSE(vq::platform::path_exists(home_ / ".local/share/applications"));
  EXPECT_FALSE(vq::platform::path_exists(home_ / ".config/mimeapps.list"));
}

TEST_F(BrowserScheme, SchemesAreLowerCase) {
  EXPECT_EQ(BrowserCallbackScheme(u"Probe"), u"nuvloginserver-probe");
  EXPECT_EQ(BrowserCallbackScheme(u"Dezud.2+x-y"), u"nuvloginserver-dezud.2+x-y");
  for (const char16_t* name : {u"", u"a b", u"a/b", u"a:b", u"Пробa", u"a_b"})
    EXPECT_EQ(BrowserCallbackScheme(name), u"") << vq::text::to_utf8(name);
}

}  // namespace
