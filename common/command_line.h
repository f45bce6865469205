// The programs' command lines: long options only, parsed with the GNU
// getopt_long rules into a map from option name to value.
//
//   --logs=true     the value "true"; an optional argument must be attached
//                   with '=' (--logs true leaves an empty value)
//   --log=true      a unique prefix selects the option
//   --from=setup    unknown options and plain arguments are skipped quietly
//   --logs=a --logs=b   the later value wins
//
// The program is given its arguments as argv; a second instance forwards its
// whole command line as one text, which SplitCommandLine cuts with the
// Windows rules (quotes, backslashes before quotes). Parsing uses
// getopt_long's process-wide state under a lock, so any thread may call it.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

// Fields in getopt_long's order, which every table's initialisers follow;
// the padding that order costs is a few bytes a table.
// NOLINTNEXTLINE(clang-analyzer-optin.performance.Padding)
struct LongOption {
  const char16_t* name;  // null in the terminating entry
  int has_arg;           // 0 none, 1 required, 2 optional
  int* flag;             // always null here
  int val;
};

inline constexpr int kOptionalArgument = 2;

using OptionsMap = std::map<std::u16string, std::u16string>;

// The main program's table: {"logs", optional} and the terminating entry.
const LongOption* GetMainLongOptions();

// Cuts a command line into arguments; the first is the program path.
std::vector<std::u16string> SplitCommandLine(std::u16string_view command_line);
// The command line that SplitCommandLine cuts back into these arguments
// (what a second instance hands the first). A quote in the program path is
// dropped: the path takes no escapes.
std::u16string JoinCommandLine(const std::vector<std::u16string>& arguments);

// Fills `map` from the arguments (arguments[0] is the program path); a
// later occurrence replaces an earlier value. Always true.
bool ParseArguments(const std::vector<std::u16string>& arguments, const LongOption* table, OptionsMap& map);
// The same for a whole command line; false when it is null.
bool ParseCommandLine(const char16_t* command_line, const LongOption* table, OptionsMap& map);
// The same for main's arguments (UTF-8).
bool ParseCommandLine(int argc, const char* const* argv, const LongOption* table, OptionsMap& map);

// The value stored for `name`; empty when the name is null or absent.
std::u16string GetOption(const OptionsMap& map, const char16_t* name);

// True when "logs" holds exactly "true" (case-sensitive): the result model
// then logs its per-item operations.
bool IsLogsEnabled(const OptionsMap& map);
