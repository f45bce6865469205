// The product skin held to the code and to itself, in all three languages:
// every text id of the code and the layouts in every language table with
// the same specifiers; every theme the code and layouts use defined, with
// its colours, fonts and images, and the images render; every control name
// a window looks up present in its layout; every layout loads.
//
// The code is read from the source tree (the windows' folders listed in
// kCodeFolders; a later area adds its folder there), the skin from the
// archive linked into this test and its laid-out folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "mainapp/windows/window_layouts.h"
#include "mainapp/windows/window_test_support.h"
#include "platform/text/split.h"
#include "platform/text/utf.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "zuruva.h"
#include "zuruva/controls/menu.h"
#include "zuruva/core/image_attribute.h"
#include "zuruva/core/image_loader.h"
#include "zuruva/core/skin_errors.h"
#include "zuruva/core/xml_document.h"

namespace {

namespace fs = std::filesystem;
using vq::text::from_utf8;
using vq::text::to_utf8;

// The folders whose code looks texts, themes and controls up in the skin.
constexpr const char* kCodeFolders[] = {"mainapp/windows", "mainapp/results"};
constexpr const char16_t* kLanguages[] = {u"en-US", u"zh-CN", u"ru-RU"};

std::string SourceDir() {
  const char* dir = std::getenv("VQ_SOURCE_DIR");
  return dir != nullptr && *dir != '\0' ? dir : VQ_SOURCE_TREE;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The production sources of the code folders (tests and test data left out).
std::vector<std::string> CodeTexts() {
  std::vector<std::string> texts;
  for (const char* folder : kCodeFolders) {
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(SourceDir()) / folder)) {
      const std::string name = entry.path().filename().string();
      const bool source = name.ends_with(".cpp") || name.ends_with(".h");
      if (entry.is_regular_file() && source && name.find("_test") == std::string::npos)
        texts.push_back(ReadFile(entry.path()));
    }
  }
  return texts;
}

// Every first group of the pattern's matches in the code.
std::set<std::u16string> CodeMatches(const std::string& pattern) {
  std::set<std::u16string> found;
  const std::regex re(pattern);
  for (const std::string& text : CodeTexts()) {
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
      found.insert(from_utf8((*it)[1].str()));
  }
  return found;
}

// A language table read by the framework's rules, with the lines they
// would pass over (a text holding "=", a key with ";", no text at all).
struct LangFile {
  std::map<std::u16string, std::u16string> texts;
  std::vector<std::string> skipped;
};

std::string Trim(const std::string& text) {
  const auto keep = [](unsigned char c) { return c > 32 || c == 30 || c == 31; };
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && !keep(text[begin]))
    ++begin;
  while (end > begin && !keep(text[end - 1]))
    --end;
  return text.substr(begin, end - begin);
}

LangFile ReadLang(const std::u16string& tag) {
  LangFile file;
  std::istringstream in(
      ReadFile(fs::path(SourceDir()) / "mainapp/skin/resources/lang" / to_utf8(tag) / "gdstrings.ini"));
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    const bool first_line = std::exchange(first, false);
    line = Trim(line);
    if (line.empty() || line.find(';') == (first_line ? 3 : 0))
      continue;
    const size_t eq = line.find('=');
    const std::string key = Trim(line.substr(0, eq));
    const std::string text = eq == std::string::npos ? "" : Trim(line.substr(eq + 1));
    if (first_line || eq == std::string::npos || key.empty() || text.empty() || text.find('=') != std::string::npos ||
        key.find(';') != std::string::npos) {
      file.skipped.push_back(line);
      continue;
    }
    file.texts[from_utf8(key)] = from_utf8(text);
  }
  return file;
}

// The printf specifiers and line-break escapes of a text, in order.
std::vector<std::string> Shape(const std::u16string& text) {
  static const std::regex re(R"(%%|%[-+ #0]*[0-9]*(\.[0-9]+)?(hs|ls|ws|I64|ll|l|h)?[a-zA-Z]|\\n|\\r)");
  const std::string utf8 = to_utf8(text);
  std::vector<std::string> shape;
  for (auto it = std::sregex_iterator(utf8.begin(), utf8.end(), re); it != std::sregex_iterator(); ++it)
    shape.push_back(it->str());
  return shape;
}

// What one language's skin holds: the definitions of its global.xml and
// what its layouts use.
struct Skin {
  std::set<std::u16string> fonts;
  std::set<std::u16string> colors;
  std::map<std::u16string, std::vector<std::pair<std::u16string, std::u16string>>> themes;
  // Layout path (as "xml/Area/File.xml") to the names, ids, themes and the
  // other attributes of its controls.
  std::map<std::u16string, std::vector<std::pair<std::u16string, std::u16string>>> layout_attributes;
};

std::u16string ThemeRoot(const std::u16string& tag) { return u"resources/themes/" + tag + u"/default/"; }

void CollectAttributes(const zuruva::XmlElement& element, std::vector<std::pair<std::u16string, std::u16string>>* out) {
  for (const auto& attribute : element.Attributes())
    out->push_back(attribute);
  for (const zuruva::XmlElement& child : element.Children())
    CollectAttributes(child, out);
}

zuruva::XmlDocument ArchiveDocument(const std::u16string& path) {
  zuruva::XmlDocument doc;
  const auto bytes = zuruva::LoadResourceData(path.c_str());
  EXPECT_TRUE(bytes && doc.LoadBytes(*bytes)) << to_utf8(path);
  return doc;
}

Skin ReadSkin(const std::u16string& tag) {
  Skin skin;
  const zuruva::XmlDocument global = ArchiveDocument(ThemeRoot(tag) + u"global.xml");
  for (const zuruva::XmlElement& e : global.Root().Children()) {
    if (e.Tag() == u"Font")
      skin.fonts.insert(e.Attribute(u"id").value_or(u""));
    else if (e.Tag() == u"Color")
      skin.colors.insert(e.Attribute(u"name").value_or(u""));
    else if (e.Tag() == u"Theme")
      skin.themes[e.Attribute(u"name").value_or(u"")] = e.Attributes();
  }
  const fs::path xml = fs::path(VQ_MAIN_SKIN_STAGE) / "resources/themes" / to_utf8(tag) / "default";
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(xml / "xml")) {
    if (!entry.is_regular_file() || entry.path().extension() != ".xml")
      continue;
    const std::u16string relative = from_utf8(fs::relative(entry.path(), xml).generic_string());
    CollectAttributes(ArchiveDocument(ThemeRoot(tag) + relative).Root(), &skin.layout_attributes[relative]);
  }
  return skin;
}

const std::vector<Skin>& Skins() {
  static const std::vector<Skin> skins = [] {
    std::vector<Skin> all;
    for (const char16_t* tag : kLanguages)
      all.push_back(ReadSkin(tag));
    return all;
  }();
  return skins;
}

std::vector<std::u16string> Split(const std::u16string& text) {
  std::vector<std::u16string> words;
  for (std::u16string_view word : vq::text::split(text, u" ", vq::text::EmptyPieces::drop))
    words.emplace_back(word);
  return words;
}

class SkinConsistency : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session_ = new vq::testing::ProductSkinSession(0); }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }
  static vq::testing::ProductSkinSession* session_;
};
vq::testing::ProductSkinSession* SkinConsistency::session_ = nullptr;

TEST_F(SkinConsistency, TheThreeTablesHoldTheSameTextsWithTheSameSpecifiers) {
  const LangFile english = ReadLang(u"en-US");
  ASSERT_FALSE(english.texts.empty());
  for (const char16_t* tag : kLanguages) {
    SCOPED_TRACE(to_utf8(tag));
    const LangFile table = ReadLang(tag);
    EXPECT_TRUE(table.skipped.empty()) << "lines the framework would pass over: " << table.skipped.front();
    for (const auto& [key, text] : english.texts) {
      const auto it = table.texts.find(key);
      ASSERT_NE(it, table.texts.end()) << to_utf8(key);
      EXPECT_EQ(Shape(it->second), Shape(text)) << to_utf8(key);
    }
    EXPECT_EQ(table.texts.size(), english.texts.size()) << "a text no other language has";
    // A language is named in its own language in every table.
    EXPECT_EQ(table.texts.at(u"STRID_MAINWND_MENU_LAN_CN"), u"简体中文");
    EXPECT_EQ(table.texts.at(u"STRID_MAINWND_MENU_LAN_EN"), u"English");
    EXPECT_EQ(table.texts.at(u"STRID_MAINWND_MENU_LAN_RU"), u"Русский");
  }
}

TEST_F(SkinConsistency, EveryTextIdOfTheCodeAndTheLayoutsIsInEveryTable) {
  std::set<std::u16string> ids = CodeMatches(R"(((STRID|TIPID)_[A-Z0-9_]+))");
  ASSERT_FALSE(ids.empty());
  for (const Skin& skin : Skins()) {
    for (const auto& [layout, attributes] : skin.layout_attributes) {
      for (const auto& [name, value] : attributes) {
        if (name.ends_with(u"textid"))
          ids.insert(value);
      }
    }
  }
  for (const char16_t* tag : kLanguages) {
    const LangFile table = ReadLang(tag);
    for (const std::u16string& id : ids)
      EXPECT_TRUE(table.texts.count(id)) << to_utf8(id) << " is not in " << to_utf8(tag);
  }
}

// An image value's file, relative to the layouts' folders (one below xml/).
std::u16string ImageFile(const std::u16string& value) {
  zuruva::ImageAttribute image;
  image.Set(value.c_str());
  return image.file;
}

TEST_F(SkinConsistency, EveryThemeUsedIsDefinedWithItsColoursFontsAndImages) {
  std::set<std::u16string> used = CodeMatches(R"(u"(theme_[a-z0-9_]+)\")");
  for (const Skin& skin : Skins()) {
    for (const auto& [layout, attributes] : skin.layout_attributes) {
      for (const auto& [name, value] : attributes) {
        if (name == u"theme")
          for (const std::u16string& theme : Split(value))
            used.insert(theme);
      }
    }
  }
  for (size_t l = 0; l < Skins().size(); ++l) {
    const Skin& skin = Skins()[l];
    SCOPED_TRACE(to_utf8(kLanguages[l]));
    for (const std::u16string& theme : used)
      EXPECT_TRUE(skin.themes.count(theme)) << to_utf8(theme) << " is not defined";
    // What the themes and layouts name exists, and every image renders.
    std::vector<std::pair<std::u16string, std::u16string>> all;
    for (const auto& [theme, attributes] : skin.themes)
      all.insert(all.end(), attributes.begin(), attributes.end());
    for (const auto& [layout, attributes] : skin.layout_attributes)
      all.insert(all.end(), attributes.begin(), attributes.end());
    for (const auto& [name, value] : all) {
      SCOPED_TRACE(to_utf8(name + u"=" + value));
      if (name == u"font") {
        EXPECT_TRUE(skin.fonts.count(value));
      } else if (name.ends_with(u"color") && value.find(u'=') == std::u16string::npos) {
        EXPECT_TRUE(skin.colors.count(value));
      } else if (name == u"theme") {
        for (const std::u16string& theme : Split(value))
          EXPECT_TRUE(skin.themes.count(theme));
      }
      if (!name.ends_with(u"image") || name == u"shadowimage")
        continue;
      const std::u16string path = ThemeRoot(kLanguages[l]) + u"xml/Area/" + ImageFile(value);
      EXPECT_TRUE(zuruva::HasZipItem(path.c_str())) << "missing " << to_utf8(path);
      zuruva::ImageAttribute image;
      image.Set(value.c_str());
      if (!image.color.empty()) {
        EXPECT_TRUE(skin.colors.count(image.color)) << "tint";
      }
      const auto drawn = zuruva::LoadImage(path.c_str(), 100, image.color, image.scale);
      EXPECT_TRUE(drawn && drawn->width() > 0 && drawn->height() > 0) << "does not render";
    }
  }
}

TEST_F(SkinConsistency, EveryControlTheCodeLooksUpIsInItsLayout) {
  std::set<std::u16string> tabled;
  for (const WindowLayout& window : ProductWindowLayouts()) {
    const std::u16string layout = std::u16string(window.folder) + u"/" + window.file;
    for (size_t l = 0; l < Skins().size(); ++l) {
      SCOPED_TRACE(to_utf8(kLanguages[l] + (u" " + layout)));
      const auto found = Skins()[l].layout_attributes.find(layout);
      ASSERT_NE(found, Skins()[l].layout_attributes.end()) << "no such layout";
      std::set<std::u16string> names;
      for (const auto& [name, value] : found->second) {
        if (name == u"name")
          names.insert(value);
      }
      for (const char16_t* control : window.controls) {
        EXPECT_TRUE(names.count(control)) << to_utf8(control);
        tabled.insert(control);
      }
    }
  }
  // The names the code looks up by literal all stand in a window's table.
  const std::set<std::u16string> looked_up = CodeMatches(
      R"((?:FindControl|Find|FindLabel|Bind|SelectItem|ShowIcon|ShowButton|ControlCenter)\((?:[a-z_]+, )?u"([A-Za-z0-9_]+)\")");
  ASSERT_FALSE(looked_up.empty());
  for (const std::u16string& name : looked_up)
    EXPECT_TRUE(tabled.count(name)) << to_utf8(name) << " is in no window's table";
}

TEST_F(SkinConsistency, EveryLayoutLoadsInEachLanguage) {
  for (int language = 0; language < 3; ++language) {
    const vq::testing::SkinLanguage skin = vq::testing::SkinLanguageOf(language);
    SCOPED_TRACE(to_utf8(skin.tag));
    zuruva::Shutdown();
    ASSERT_EQ(zuruva::SetResourceZip(uint16_t{111}, u"SKIN", ""), 0);
    ASSERT_EQ(zuruva::Init(u"resources\\", skin.theme, skin.lang, 1), 0);
    std::vector<std::u16string> errors;
    zuruva::SetSkinErrorSinkForTesting([&errors](std::u16string_view what) { errors.emplace_back(what); });
    for (const auto& [layout, attributes] : Skins()[language].layout_attributes) {
      SCOPED_TRACE(to_utf8(layout));
      const size_t cut = layout.rfind(u'/');
      const std::u16string folder = layout.substr(0, cut);
      const std::u16string file = layout.substr(cut + 1);
      const bool menu = std::any_of(attributes.begin(), attributes.end(),
                                    [](const auto& a) { return a.first == u"name" && a.second == u"main_menu"; });
      if (menu) {
        zuruva::IMenuBox* box = zuruva::CreateMenu(folder.c_str(), file.c_str(), nullptr, vq::win::Hwnd{});
        ASSERT_NE(box, nullptr);
        zuruva::MenuWnd::CloseMenus(vq::win::Hwnd{});
      } else {
        const vq::win::Hwnd hwnd =
            zuruva::CreateWindowFromXml(folder.c_str(), file.c_str(), nullptr, vq::win::Hwnd{}, u"", 0, 0, nullptr);
        ASSERT_TRUE(hwnd);
        vq::win::show_window(hwnd, vq::win::SW_SHOW);
        session_->desktop().pump_until_idle();
        vq::win::destroy_window(hwnd);
      }
      session_->desktop().pump_until_idle();
    }
    zuruva::SetSkinErrorSinkForTesting({});
    EXPECT_TRUE(errors.empty()) << to_utf8(errors.front());
  }
}

}  // namespace
