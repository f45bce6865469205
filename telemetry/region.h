// The computer's region, which decides the first fixed address tried when
// name resolution of the telemetry service fails.
//
// The country is the territory of the system's default locale: "LANG" in
// /etc/default/locale, else the environment's LANG ("de_DE.UTF-8" -> "DE").
// Pure functions apart from SystemCountryCode, which reads the file and the
// environment; any thread.
#pragma once

#include <string>
#include <string_view>

namespace vq::telemetry {

enum class Region { Unknown = 0, FirstList = 1, SecondList = 2, Other = 3, China = 4 };

// "CN" in any case gives China; the two lists compare with case.
Region RegionOfCountry(std::string_view country);
// The 0-based index into the fallback list of the region's address
// (entries 1, 2, 8 and 3 of the list, counted from 1).
size_t RegionAddressIndex(Region region);

// The territory of a locale name: "pt_BR.UTF-8@euro" -> "BR"; "" for "C",
// "POSIX" and names without one. At most 16 characters.
std::string CountryOfLocale(std::string_view locale);
std::string SystemCountryCode();

}  // namespace vq::telemetry
