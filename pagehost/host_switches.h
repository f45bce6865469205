// PageHost64's command line: the process-wide switch map, the engine's
// features and the preparation of the engine's environment.
//
// Parsing walks the arguments from the program path on. An argument that
// names an existing file or folder becomes the single value of
// "local_video_url" (first one wins); one shorter than two characters or not
// starting with "-" or "/" is skipped. Otherwise it is a switch: the first
// "=" or ":" splits it into name and first value, the following arguments
// that are not switches by that rule are further values (empty ones
// skipped), leading "-" and then "/" leave the name, and the name is
// lower-cased. A switch without a value has the single value "". A name
// given twice keeps its first values.
//
// The map is made on first use and lives until the process ends; it is
// parsed on the main thread before other threads read it. Nothing throws.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class HostSwitches {
 public:
  static HostSwitches& Get();

  // Rebuilds the map from the arguments; the number of names.
  size_t Parse(const std::vector<std::u16string>& arguments);
  // The name is lower-cased first, however the caller writes it.
  bool Has(std::u16string_view name) const;
  // Value `index`, or `default_value` when the switch is absent or has fewer.
  std::u16string GetValue(std::u16string_view name, size_t index = 0, std::u16string_view default_value = {}) const;
  // The value's leading decimal integer (0 without one) when the value is
  // not empty, else `default_value`.
  int32_t GetInt(std::u16string_view name, size_t index, int32_t default_value) const;
  // All values with one space between them.
  std::u16string GetJoined(std::u16string_view name) const;
  size_t Count() const { return switches_.size(); }

 private:
  std::map<std::u16string, std::vector<std::u16string>, std::less<>> switches_;
};

// Whether "enable-features" lists the feature (ignoring case). Items are
// separated by spaces and ";"; the list ends at its first empty item. The
// list is taken from the switches on first use.
bool HasEngineFeature(std::u16string_view feature);

// Sets up the engine's environment variables from the switches (the engine
// folder and kind, which engine children inherit) and the local web path.
// True when start-up must end here with exit code 0: no engine folder and an
// engine kind other than "eb" in a process that is no engine child, or
// "sdkinst" / "sdkuninst".
bool PrepareEngineEnvironment();

// Tests only: the feature list is taken again at its next use.
void ResetEngineFeaturesForTesting();
