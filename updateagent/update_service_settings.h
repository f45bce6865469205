// Where the update service is and how the agent trusts it: the hosts of the
// update and statistics endpoints, the pinned addresses of the international
// update host, the service's public key and signing constant, and the
// publishers and certificate authorities that downloaded cabinets must be
// signed by.
//
// Every value is a setting of the current user with the program's built-in
// value as default, so a test or staging service can be reached without a
// new build:
//   "Software\Corvix\Vaultiq\UpdateAgent"
//     "DomesticHost" "DomesticPreHost" "DomesticTestHost"
//     "InternationalHost" "InternationalPreHost" "InternationalTestHost"
//     "StatisticsHost" "StatisticsTestHost"
//                     string  "name" or "name:port" (port 1-65535; 443 or
//                             80 by the scheme when absent)
//     "PinnedAddresses"       string  IPv4 addresses separated by ';'
//     "PublicKey"             binary  the key in its stored form (rsa_public_key.h)
//     "SigningConstant"       string  32 lower-case hexadecimal characters
//     "Publishers"            string  signer names separated by ';'
//     "PublisherAuthorities"  string  a PEM file of trusted certificate authorities
// A value that is missing uses the built-in one; a value that is there but
// not of its form is logged and the built-in one is used. Any thread.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "envelope/rsa_public_key.h"
#include "platform/settings/settings_store.h"

inline constexpr char16_t kUpdateAgentKey[] = u"Software\\Corvix\\Vaultiq\\UpdateAgent";

// The service environment of a task: "test", "pre" (any letter case), or
// production for anything else.
enum class ServiceEnvironment { kProduction = 0, kPreRelease = 1, kTest = 2 };
ServiceEnvironment EnvironmentOf(std::u16string_view environment);

struct UpdateServiceSettings {
  // [international][environment]
  std::array<std::array<std::string, 3>, 2> update_hosts;
  std::string statistics_host;
  std::string statistics_test_host;
  std::vector<std::string> pinned_addresses;
  RsaPublicKey public_key;
  std::string signing_constant;
  std::vector<std::u16string> publishers;
  std::string publisher_authorities;
};

UpdateServiceSettings BuiltInUpdateServiceSettings();
UpdateServiceSettings LoadUpdateServiceSettings(const vq::platform::SettingsStore& user);
// From the current user's settings.
UpdateServiceSettings LoadUpdateServiceSettings();

// A host with an optional port, by the one rule of platform/net/host_port.h.
bool IsHostText(std::string_view text);

// "https://<host>/main/v1/upgrade/info" of the task's family and environment.
std::string UpdateInfoUrl(const UpdateServiceSettings& settings, bool international, std::u16string_view environment);
// The statistics endpoint: plain HTTP on the test host for "test", HTTPS on
// the production host otherwise.
std::string StatisticsUrl(const UpdateServiceSettings& settings, std::u16string_view environment);
// "name:port:address" pinning the international host of the environment to
// pinned address `index`; empty when the index is outside the list.
std::string PinnedResolveEntry(const UpdateServiceSettings& settings, std::u16string_view environment, int index);
