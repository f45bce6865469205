#include "platform/resource/resource.h"

#include <gtest/gtest.h>

#include <string>

namespace vq::res {
namespace {

std::string as_text(std::span<const uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(ResourceTest, FindsEmbeddedBytesByIdOrNameAndTypeIgnoringAsciiCase) {
  struct Case {
    const char* name;
    ResourceName resource;
    std::u16string type;
    const char* starts_with;  // null: not found
  } cases[] = {
      {"id and type", ResourceName(uint16_t{7}), u"BLOB", "embedded bytes\n"},
      {"type in other case", ResourceName(uint16_t{7}), u"blob", "embedded bytes\n"},
      {"name in other case", ResourceName(u"gREETING"), u"Text", "#include"},
      {"wrong type", ResourceName(uint16_t{7}), u"TEXT", nullptr},
      {"unknown id", ResourceName(uint16_t{8}), u"BLOB", nullptr},
      {"id given as a name", ResourceName(u"7"), u"BLOB", nullptr},
      {"empty name", ResourceName(u""), u"TEXT", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found = find_resource(c.resource, c.type);
    if (c.starts_with == nullptr) {
      EXPECT_FALSE(found.has_value());
      continue;
    }
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(as_text(*found).substr(0, std::string(c.starts_with).size()), c.starts_with);
  }
  EXPECT_EQ(as_text(*find_resource(uint16_t{7}, u"BLOB")), "embedded bytes\n") << "exactly the file's bytes";
}

}  // namespace
}  // namespace vq::res
