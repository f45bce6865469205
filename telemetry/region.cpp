#include "telemetry/region.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace vq::telemetry {

namespace {

constexpr std::string_view kFirstList[] = {"AG", "AI", "AR", "AS", "AW", "BB", "BL", "BM", "BO", "BQ", "BR", "BS", "BZ",
                                           "CA", "CK", "CL", "CO", "CR", "CU", "CW", "DM", "DO", "EC", "GD", "GF", "GL",
                                           "GP", "GT", "GY", "HN", "HT", "JM", "KN", "KY", "LC", "MF", "MQ", "MS", "MX",
                                           "NI", "NU", "PA", "PE", "PF", "PM", "PR", "PY", "SR", "SV", "SX", "TC", "TK",
                                           "TO", "TT", "TV", "US", "UY", "VC", "VE", "VG", "VI", "WF", "WS"};
constexpr std::string_view kSecondList[] = {"AU", "BD", "BN", "BT", "FJ", "FM", "GU", "ID", "IN", "IO", "JP",
                                            "KH", "KI", "KM", "KP", "KR", "LA", "LK", "MG", "MH", "MM", "MP",
                                            "MU", "MV", "MY", "MZ", "NC", "NF", "NP", "NR", "NZ", "PG", "PH",
                                            "PK", "PW", "RE", "SB", "SC", "SG", "TH", "TL", "VN", "VU", "YT"};
static_assert(std::size(kFirstList) == 63 && std::size(kSecondList) == 44);

bool Contains(const auto& list, std::string_view code) {
  return std::find(std::begin(list), std::end(list), code) != std::end(list);
}

std::string LangOfDefaultLocaleFile() {
  std::ifstream file("/etc/default/locale");
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind("LANG=", 0) != 0)
      continue;
    std::string value = line.substr(5);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    return value;
  }
  return {};
}

}  // namespace

Region RegionOfCountry(std::string_view country) {
  if (country.empty())
    return Region::Unknown;
  if (country.size() == 2 && (country[0] == 'C' || country[0] == 'c') && (country[1] == 'N' || country[1] == 'n'))
    return Region::China;
  if (Contains(kFirstList, country))
    return Region::FirstList;
  if (Contains(kSecondList, country))
    return Region::SecondList;
  return Region::Other;
}

size_t RegionAddressIndex(Region region) {
  switch (region) {
    case Region::FirstList: return 0;
    case Region::SecondList: return 1;
    case Region::China: return 7;
    case Region::Other:
    case Region::Unknown: break;
  }
  return 2;
}

std::string CountryOfLocale(std::string_view locale) {
  size_t underscore = locale.find('_');
  if (underscore == std::string_view::npos)
    return {};
  std::string_view rest = locale.substr(underscore + 1);
  rest = rest.substr(0, rest.find_first_of(".@"));
  return std::string(rest.substr(0, 16));
}

std::string SystemCountryCode() {
  std::string lang = LangOfDefaultLocaleFile();
  if (lang.empty()) {
    const char* env = std::getenv("LANG");
    lang = env ? env : "";
  }
  return CountryOfLocale(lang);
}

}  // namespace vq::telemetry
