#include "pagehost/host_switches.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "pagehost/engine_lookup.h"
#include "pagehost/host_folders.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"

namespace {

using vq::text::from_utf8;

std::vector<std::u16string> Arguments(std::initializer_list<const char16_t*> list) {
  std::vector<std::u16string> arguments{u"PageHost64"};
  for (const char16_t* argument : list)
    arguments.emplace_back(argument);
  return arguments;
}

TEST(HostSwitches, ParseNamesValuesAndFeatures) {
  struct Case {
    const char* name;
    std::vector<std::u16string> arguments;
    std::u16string query;
    std::vector<std::u16string> values;  // empty: the switch is absent
  };
  const Case cases[] = {
      {"a slash and a colon", Arguments({u"/WebViewMangerSharedName:abc"}), u"webviewmangersharedname", {u"abc"}},
      {"any case finds it", Arguments({u"-WebViewMangerSharedName=x"}), u"WEBVIEWMANGERSHAREDNAME", {u"x"}},
      {"a value as the next argument", Arguments({u"--cache_path", u"C:\\x\\y"}), u"cache_path", {u"C:\\x\\y"}},
      {"further values", Arguments({u"--a", u"b", u"c", u"--d"}), u"a", {u"b", u"c"}},
      {"a lone switch has the empty value", Arguments({u"--a", u"b", u"c", u"--d"}), u"d", {u""}},
      {"the first of a name given twice", Arguments({u"--x=1", u"--x=2", u"3"}), u"x", {u"1"}},
      {"empty values are skipped", Arguments({u"--v=", u"", u"w"}), u"v", {u"w"}},
      {"the first split character splits", Arguments({u"--k=a:b"}), u"k", {u"a:b"}},
      {"slashes after dashes go too", Arguments({u"-/-name=v"}), u"-name", {u"v"}},
      {"a one-character argument is no switch", Arguments({u"-", u"--z"}), u"z", {u""}},
      {"a plain argument is skipped", Arguments({u"plain", u"--z"}), u"plain", {}},
      {"an empty name is dropped", Arguments({u"--=v"}), u"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostSwitches switches;
    switches.Parse(c.arguments);
    EXPECT_EQ(switches.Has(c.query), !c.values.empty());
    for (size_t i = 0; i < c.values.size(); ++i)
      EXPECT_EQ(switches.GetValue(c.query, i), c.values[i]);
    EXPECT_EQ(switches.GetValue(c.query, c.values.size(), u"none"), u"none");
  }
}

TEST(HostSwitches, AnExistingPathIsTheVideoAddressAndIntegersReadTheirLeadingDigits) {
  vq::platform::ScopedTempFolder temp;
  const std::u16string path = from_utf8(temp.path());
  HostSwitches switches;
  EXPECT_EQ(switches.Parse({u"PageHost64", path, u"--ClientWaitTimeout=250ms", u"--gap=", u"--words", u"a", u"b"}), 4u);
  EXPECT_EQ(switches.GetValue(u"local_video_url"), path);
  EXPECT_EQ(switches.GetInt(u"clientwaittimeout", 0, 1000), 250);
  EXPECT_EQ(switches.GetInt(u"gap", 0, 1000), 1000) << "an empty value gives the default";
  EXPECT_EQ(switches.GetInt(u"missing", 0, 7), 7);
  EXPECT_EQ(switches.GetJoined(u"words"), u"a b");
  EXPECT_EQ(switches.GetJoined(u"missing"), u"");
}

TEST(HostSwitches, EngineFeaturesEndAtTheFirstEmptyItem) {
  struct Case {
    const char16_t* list;
    bool per_monitor;
  };
  const Case cases[] = {
      {u"Foo;PreMonitorDpiAware", true}, {u"Foo;;PreMonitorDpiAware", false}, {u";PreMonitorDpiAware", false},
      {u"foo premonitordpiaware", true}, {u"PreMonitorDpiAwareX", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vq::text::to_utf8(c.list));
    HostSwitches::Get().Parse({u"PageHost64", std::u16string(u"--enable-features=") + c.list});
    ResetEngineFeaturesForTesting();
    EXPECT_EQ(HasEngineFeature(u"PreMonitorDpiAware"), c.per_monitor);
  }
  HostSwitches::Get().Parse({});
  ResetEngineFeaturesForTesting();
}

// The engine's environment as start-up leaves it.
class EngineEnvironmentTest : public ::testing::Test {
 protected:
  void TearDown() override {
    unsetenv(kEngineKindVariable);
    unsetenv(kEngineCorePathVariable);
    HostSwitches::Get().Parse({});
    ResetEngineLookupForTesting();
  }
  static std::string Variable(const char* name) {
    const char* value = getenv(name);
    return value ? value : "<unset>";
  }
};

TEST_F(EngineEnvironmentTest, TheEngineFolderAndKindDecideWhetherStartUpGoesOn) {
  struct Case {
    const char* name;
    std::vector<std::u16string> arguments;
    const char* inherited_kind;  // null: unset
    bool ends;
    std::string kind;
    std::string core_path;
  };
  const Case cases[] = {
      {"no switch at all", {}, "eb", false, "eb", "<unset>"},
      {"no engine folder, no kind", Arguments({u"--WebViewMangerSharedName=a"}), nullptr, true, "<unset>", "<unset>"},
      {"kind other than eb", Arguments({u"--core_type=x"}), nullptr, true, "<unset>", "<unset>"},
      {"kind EB in upper case", Arguments({u"--core_type=EB"}), "stale", false, "EB", "<unset>"},
      {"an engine folder", Arguments({u"--core_path=/engine"}), "stale", false, "<unset>", "/engine"},
      {"an engine folder, then sdkinst", Arguments({u"--core_path=/engine", u"--sdkinst"}), nullptr, true, "<unset>",
       "/engine"},
      {"sdkuninst with kind eb", Arguments({u"--core_type=eb", u"--sdkuninst"}), nullptr, true, "eb", "<unset>"},
      {"a child with neither", Arguments({u"--type=renderer"}), nullptr, false, "<unset>", "<unset>"},
      {"a child keeps what it inherits", Arguments({u"--type=renderer"}), "eb", false, "eb", "<unset>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.inherited_kind)
      setenv(kEngineKindVariable, c.inherited_kind, 1);
    else
      unsetenv(kEngineKindVariable);
    unsetenv(kEngineCorePathVariable);
    HostSwitches::Get().Parse(c.arguments);
    EXPECT_EQ(PrepareEngineEnvironment(), c.ends);
    EXPECT_EQ(Variable(kEngineKindVariable), c.kind);
    EXPECT_EQ(Variable(kEngineCorePathVariable), c.core_path);
  }
}

TEST_F(EngineEnvironmentTest, ALocalWebPathThatExistsIsTakenAndAMissingOneIsNot) {
  vq::platform::ScopedTempFolder temp;
  const std::u16string web = from_utf8(temp / "web");
  std::ofstream(temp / "web") << "zip";
  ResetHostFoldersForTesting();
  HostSwitches::Get().Parse(Arguments({u"--core_path=/engine", u"--local_web_path=/no/such/web"}));
  EXPECT_FALSE(PrepareEngineEnvironment());
  EXPECT_NE(LocalWebResourcePath(), u"/no/such/web");
  const std::u16string given = u"--local_web_path=" + web;
  HostSwitches::Get().Parse(Arguments({u"--core_path=/engine", given.c_str()}));
  EXPECT_FALSE(PrepareEngineEnvironment());
  EXPECT_EQ(LocalWebResourcePath(), web);
  ResetHostFoldersForTesting();
}

}  // namespace
