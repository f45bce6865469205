#include "telemetry/region.h"

#include <gtest/gtest.h>

namespace vq::telemetry {
namespace {

TEST(Region, CountriesMapToTheirRegionAndAddress) {
  struct Case {
    const char* country;
    Region region;
    size_t address_index;
  };
  const Case cases[] = {
      {"US", Region::FirstList, 0},  {"WS", Region::FirstList, 0},  {"AG", Region::FirstList, 0},
      {"JP", Region::SecondList, 1}, {"YT", Region::SecondList, 1}, {"CN", Region::China, 7},
      {"cn", Region::China, 7},      {"DE", Region::Other, 2},      {"us", Region::Other, 2},
      {"", Region::Unknown, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.country);
    EXPECT_EQ(RegionOfCountry(c.country), c.region);
    EXPECT_EQ(RegionAddressIndex(RegionOfCountry(c.country)), c.address_index);
  }
}

TEST(Region, TheCountryIsTheLocalesTerritory) {
  struct Case {
    const char* locale;
    const char* country;
  };
  const Case cases[] = {
      {"de_DE.UTF-8", "DE"},
      {"pt_BR", "BR"},
      {"sr_RS@latin", "RS"},
      {"zh_CN.GB18030@x", "CN"},
      {"C", ""},
      {"POSIX", ""},
      {"", ""},
      {"en_", ""},
      {"en_ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    EXPECT_EQ(CountryOfLocale(c.locale), c.country);
  }
}

}  // namespace
}  // namespace vq::telemetry
