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

// A list the registration cannot parse as the desktop's key file, or cannot
// read as a file, is the user's to keep: neither registering nor taking the
// registration back changes a byte of it (the entry itself still comes and
// goes).
TEST_F(BrowserScheme, AListThatCannotBeParsedStaysByteForByte) {
  std::string garbage;
  uint32_t state = 12345;
  for (int i = 0; i < 3000; ++i) {
    state = state * 1103515245u + 12345u;
    garbage.push_back(static_cast<char>(state >> 24));
  }
  static constexpr char kWithNul[] = "[Default Applications]\ntext/html=a\0b\n";
  // Our own line inside, which an unregistration would otherwise take out.
  garbage.insert(1000,
                 "\n[Default Applications]\nx-scheme-handler/nuvloginserver-probe=nuvloginserver-probe.desktop\n");
  struct Case {
    const char* name;
    std::string text;  // the list's bytes, or the linked file's
    enum { kFile, kFolder, kLink } kind;
  };
  const Case cases[] = {
      {"binary", garbage, Case::kFile},
      {"CRLF",
       "[Default Applications]\r\nx-scheme-handler/nuvloginserver-probe=nuvloginserver-probe.desktop\r\n"
       "text/html=browser.desktop\r\n",
       Case::kFile},
      {"a key outside a group", "text/html=browser.desktop\n", Case::kFile},
      {"a NUL", std::string(kWithNul, sizeof kWithNul - 1), Case::kFile},
      {"a folder", "", Case::kFolder},
      {"a link", "[Default Applications]\nx-scheme-handler/nuvloginserver-probe=nuvloginserver-probe.desktop\n",
       Case::kLink},
  };
  const std::string list = home_ / ".config/mimeapps.list";
  const std::string linked = home_ / "dotfiles-mimeapps.list";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(home_ / ".config");
    std::filesystem::remove_all(home_ / ".local");
    std::filesystem::remove(linked);
    ASSERT_TRUE(vq::platform::create_folders(home_ / ".config"));
    if (c.kind == Case::kFolder) {
      ASSERT_TRUE(vq::platform::create_folders(list));
    } else {
      std::ofstream(c.kind == Case::kLink ? linked : list, std::ios::binary) << c.text;
      if (c.kind == Case::kLink) {
        ASSERT_EQ(symlink(linked.c_str(), list.c_str()), 0);
      }
    }
    const auto unchanged = [&] {
      switch (c.kind) {
        case Case::kFile: EXPECT_EQ(ReadText(list), c.text); break;
        case Case::kFolder:
          EXPECT_TRUE(std::filesystem::is_directory(list));
          EXPECT_TRUE(std::filesystem::is_empty(list));
          break;
        case Case::kLink:
          EXPECT_TRUE(std::filesystem::is_symlink(list));
          EXPECT_EQ(ReadText(linked), c.text);
          break;
      }
    };
    EXPECT_FALSE(RegisterBrowserCallbackScheme(u"Probe", u"/opt/NuvLoginServer"));
    unchanged();
    EXPECT_TRUE(vq::platform::path_exists(home_ / ".local/share/applications/nuvloginserver-probe.desktop"));
    EXPECT_EQ(UnregisterBrowserCallbackSchemes({"/opt/NuvLoginServer"}, {}, home_ / ".local/share/applications",
                                               home_ / ".config"),
              std::vector<std::string>{"nuvloginserver-probe"});
    unchanged();
  }
}

// A list the registration can parse keeps every byte but the scheme's own
// line, a last line without its line feed included.
TEST_F(BrowserScheme, AParsedListKeepsEveryOtherByte) {
  ASSERT_TRUE(vq::platform::create_folders(home_ / ".config"));
  const std::string before =
      "# mine\n\n[Default Applications]\n  text/plain = editor.desktop\ntext/html=browser.desktop";
  std::ofstream(home_ / ".config/mimeapps.list") << before;
  ASSERT_TRUE(RegisterBrowserCallbackScheme(u"Probe", u"/opt/NuvLoginServer"));
  EXPECT_EQ(ReadText(home_ / ".config/mimeapps.list"),
            before + "\nx-scheme-handler/nuvloginserver-probe=nuvloginserver-probe.desktop\n");
  EXPECT_EQ(DefaultHandler("nuvloginserver-probe"), "nuvloginserver-probe.desktop");
  EXPECT_EQ(UnregisterBrowserCallbackSchemes({"/opt/NuvLoginServer"}, {}, home_ / ".local/share/applications",
                                             home_ / ".config"),
            std::vector<std::string>{"nuvloginserver-probe"});
  EXPECT_EQ(ReadText(home_ / ".config/mimeapps.list"), before + "\n");
}

// What the registration alone wrote goes with it: a section it added, and a
// list it made; a section that holds anything else stays.
TEST_F(BrowserScheme, WhatOnlyTheRegistrationWroteGoesWithIt) {
  struct Case {
    const char* name;
    const char* before;  // null: no list
    const char* after;   // null: no list
  };
  const Case cases[] = {
      {"no list", nullptr, nullptr},
      {"another section", "[Added Associations]\ntext/plain=editor.desktop;\n",
       "[Added Associations]\ntext/plain=editor.desktop;\n"},
      {"a comment in the section", "[Default Applications]\n# mine\n", "[Default Applications]\n# mine\n"},
      // Once it held only our line, an empty section looks like one we made.
      {"an empty section", "[Default Applications]\n\n[Added Associations]\n", "[Added Associations]\n"},
  };
  const std::string list = home_ / ".config/mimeapps.list";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(home_ / ".config");
    ASSERT_TRUE(vq::platform::create_folders(home_ / ".config"));
    if (c.before)
      std::ofstream(list) << c.before;
    ASSERT_TRUE(RegisterBrowserCallbackScheme(u"Probe", u"/opt/NuvLoginServer"));
    ASSERT_NE(ReadText(list).find("x-scheme-handler/nuvloginserver-probe=nuvloginserver-probe.desktop\n"),
              std::string::npos);
    UnregisterBrowserCallbackSchemes({"/opt/NuvLoginServer"}, {}, home_ / ".local/share/applications",
                                     home_ / ".config");
    EXPECT_EQ(vq::platform::path_exists(list), c.after != nullptr);
    if (c.after) {
      EXPECT_EQ(ReadText(list), c.after);
    }
  }
}

// The main program's scheme is ours whatever program its entry names (an
// earlier build registered the main program); an entry someone edited, a
// link, and other applications' schemes for other programs stay.
TEST_F(BrowserScheme, AnApplicationsOwnSchemeGoesWhateverProgramItNames) {
  const std::string applications = home_ / ".local/share/applications";
  ASSERT_TRUE(vq::platform::create_folders(applications));
  std::string two_exec_lines = BrowserSchemeEntryText("nuvloginserver-dezud", "/opt/a");
  two_exec_lines.insert(two_exec_lines.find("Exec=/opt/a") + 11, "\nExec=/bin/sh");
  struct Case {
    const char* name;
    std::string file;
    std::string text;
    bool link;
    bool removed;
  };
  const Case cases[] = {
      {"the main program", "nuvloginserver-dezud.desktop",
       BrowserSchemeEntryText("nuvloginserver-dezud", "/opt/gone/VaultiqMain"), false, true},
      {"another copy of the service", "nuvloginserver-dezud.desktop",
       BrowserSchemeEntryText("nuvloginserver-dezud", "/tmp/x y/NuvLoginServer"), false, true},
      {"edited", "nuvloginserver-dezud.desktop",
       BrowserSchemeEntryText("nuvloginserver-dezud", "/opt/NuvLoginServer") + "Icon=mine\n", false, false},
      {"a program name with a line feed", "nuvloginserver-dezud.desktop",
       BrowserSchemeEntryText("nuvloginserver-dezud", "/opt/a\nb/NuvLoginServer"), false, true},
      {"two Exec lines", "nuvloginserver-dezud.desktop", two_exec_lines, false, false},
      {"a link", "nuvloginserver-dezud.desktop", BrowserSchemeEntryText("nuvloginserver-dezud", "/opt/NuvLoginServer"),
       true, false},
      {"another application's scheme", "nuvloginserver-else.desktop",
       BrowserSchemeEntryText("nuvloginserver-else", "/opt/other/NuvLoginServer"), false, false},
      {"another scheme's entry under our name", "nuvloginserver-dezud.desktop",
       BrowserSchemeEntryText("nuvloginserver-else", "/opt/NuvLoginServer"), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = applications + "/" + c.file;
    std::filesystem::remove(path);
    if (c.link) {
      std::ofstream(home_ / "target.desktop") << c.text;
      ASSERT_EQ(symlink((home_ / "target.desktop").c_str(), path.c_str()), 0);
    } else {
      std::ofstream(path) << c.text;
    }
    EXPECT_EQ(UnregisterBrowserCallbackSchemes({}, {kMainProgramAppName}, applications, home_ / ".config").size(),
              c.removed ? 1u : 0u);
    EXPECT_EQ(vq::platform::path_exists(path) || std::filesystem::is_symlink(path), !c.removed);
  }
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
