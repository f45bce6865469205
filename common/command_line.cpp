#include "common/command_line.h"

#include <getopt.h>

#include <mutex>

#include "platform/text/utf.h"

namespace {

const LongOption kMainOptions[] = {
    {u"logs", kOptionalArgument, nullptr, 0},
    {nullptr, 0, nullptr, 0},
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// One argument after the program path, from `pos`; `pos` ends after it.
std::u16string NextArgument(std::u16string_view line, size_t& pos) {
  std::u16string arg;
  bool quoted = false;
  while (pos < line.size() && (quoted || !IsBlank(line[pos]))) {
    size_t slashes = 0;
    while (pos < line.size() && line[pos] == u'\\') {
      ++slashes;
      ++pos;
    }
    if (pos < line.size() && line[pos] == u'"') {
      // 2n backslashes before a quote are n backslashes and a delimiter;
      // 2n + 1 are n backslashes and a literal quote.
      arg.append(slashes / 2, u'\\');
      if (slashes % 2) {
        arg += u'"';
      } else if (quoted && pos + 1 < line.size() && line[pos + 1] == u'"') {
        arg += u'"';  // "" inside quotes is one literal quote
        ++pos;
      } else {
        quoted = !quoted;
      }
      ++pos;
    } else {
      arg.append(slashes, u'\\');
      if (pos < line.size() && (quoted || !IsBlank(line[pos])))
        arg += line[pos++];
    }
  }
  return arg;
}

// One argument written so that NextArgument reads it back unchanged.
void AppendQuotedArgument(std::u16string_view arg, std::u16string& line) {
  if (!arg.empty() && arg.find_first_of(u" \t\"") == std::u16string_view::npos) {
    line += arg;
    return;
  }
  line += u'"';
  size_t slashes = 0;
  for (char16_t c : arg) {
    if (c == u'\\') {
      ++slashes;
      continue;
    }
    // Backslashes count double only before a quote.
    line.append(c == u'"' ? 2 * slashes + 1 : slashes, u'\\');
    slashes = 0;
    line += c;
  }
  line.append(2 * slashes, u'\\');
  line += u'"';
}

}  // namespace

const LongOption* GetMainLongOptions() { return kMainOptions; }

std::u16string JoinCommandLine(const std::vector<std::u16string>& arguments) {
  std::u16string line;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i == 0) {
      // The program path takes no escapes; a quote cannot be part of it.
      std::u16string path;
      for (char16_t c : arguments[0])
        if (c != u'"')
          path += c;
      const bool blank = path.empty() || path.find_first_of(u" \t") != std::u16string::npos;
      line += blank ? u"\"" + path + u"\"" : path;
    } else {
      line += u' ';
      AppendQuotedArgument(arguments[i], line);
    }
  }
  return line;
}

std::vector<std::u16string> SplitCommandLine(std::u16string_view line) {
  std::vector<std::u16string> args;
  size_t pos = 0;
  // The program path takes no escapes: up to the closing quote or a blank.
  if (!line.empty() && line[0] == u'"') {
    size_t end = line.find(u'"', 1);
    if (end == std::u16string_view::npos)
      end = line.size();
    args.emplace_back(line.substr(1, end - 1));
    pos = end + 1;
  } else {
    while (pos < line.size() && !IsBlank(line[pos]))
      ++pos;
    args.emplace_back(line.substr(0, pos));
  }
  for (;;) {
    while (pos < line.size() && IsBlank(line[pos]))
      ++pos;
    if (pos >= line.size())
      break;
    args.push_back(NextArgument(line, pos));
  }
  return args;
}

bool ParseArguments(const std::vector<std::u16string>& arguments, const LongOption* table, OptionsMap& map) {
  if (arguments.empty() || !table)
    return true;
  std::vector<std::string> names;
  for (const LongOption* entry = table; entry->name; ++entry)
    names.push_back(vq::text::to_utf8(entry->name));
  std::vector<option> options;
  options.reserve(names.size() + 1);
  for (size_t i = 0; i < names.size(); ++i)
    options.push_back({names[i].c_str(), table[i].has_arg, nullptr, table[i].val});
  options.push_back({nullptr, 0, nullptr, 0});

  std::vector<std::string> storage;
  storage.reserve(arguments.size());
  for (const std::u16string& arg : arguments)
    storage.push_back(vq::text::to_utf8(arg));
  std::vector<char*> argv;
  argv.reserve(storage.size() + 1);
  for (std::string& arg : storage)
    argv.push_back(arg.data());
  argv.push_back(nullptr);

  static std::mutex getopt_lock;
  std::lock_guard lock(getopt_lock);
  // optind 0 makes glibc start afresh, so the parser runs any number of times.
  optind = 0;
  // The installer, the shortcuts and the uninstaller pass options of their
  // own ("--from=setup"); they are skipped without a word on stderr.
  opterr = 0;
  int index = -1;
  int result;
  while ((result = getopt_long(static_cast<int>(storage.size()), argv.data(), "", options.data(), &index)) != -1) {
    if (result != 0 || index < 0 || static_cast<size_t>(index) >= names.size())
      continue;  // unknown or ambiguous options are ignored
    map[table[index].name] = optarg ? vq::text::from_utf8(optarg) : std::u16string();
    index = -1;
  }
  return true;
}

bool ParseCommandLine(const char16_t* command_line, const LongOption* table, OptionsMap& map) {
  if (!command_line)
    return false;
  return ParseArguments(SplitCommandLine(command_line), table, map);
}

bool ParseCommandLine(int argc, const char* const* argv, const LongOption* table, OptionsMap& map) {
  std::vector<std::u16string> arguments;
  for (int i = 0; i < argc && argv && argv[i]; ++i)
    arguments.push_back(vq::text::from_utf8(argv[i]));
  return ParseArguments(arguments, table, map);
}

std::u16string GetOption(const OptionsMap& map, const char16_t* name) {
  if (!name)
    return {};
  auto it = map.find(name);
  return it == map.end() ? std::u16string() : it->second;
}

bool IsLogsEnabled(const OptionsMap& map) { return GetOption(map, u"logs") == u"true"; }
