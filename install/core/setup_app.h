// CSetupApp: the installer's frame. It holds the parsed options, chooses the
// user-interface language and the install channel, and opens the skin that
// the program carries (resource 202 of type "SKIN").
//
// Options (each written "--name" or "--name=value"; present means set,
// whatever the value):
//   show          with silent: start the main program afterwards
//   from          the install channel
//   silent        install without a window
//   language      "en", "ch" or "ru" (exact; anything else is English)
//   param-base64  Base64 of arguments handed on to the main program
//
// Language: the option, else the part between the last two "_" of the
// program's file name ("LanEn", "LanCh", "LanRu"), else the locale of the
// user interface (LC_ALL, LC_MESSAGES, LANG: "zh_TW.UTF-8" is "zh-TW";
// "en-US" when unset, C or POSIX) by its language part ("en", "zh", "ru"; any
// other is English). The index (0 English, 1 Chinese, 2 Russian) is stored
// as "lang" for the other programs.
//
// Channel: "from" when not empty, else the text after the last "_" of the
// program's file name without its extension ("Setup_LanRu_site42" is
// site42).
//
// One object per process, made and used on the main thread; the worker
// only reads the options and the channel.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/command_line.h"

class AppSettings;
class CxLogger;

inline constexpr char16_t kOptShow[] = u"show";
inline constexpr char16_t kOptFrom[] = u"from";
inline constexpr char16_t kOptSilent[] = u"silent";
inline constexpr char16_t kOptLanguage[] = u"language";
inline constexpr char16_t kOptParamBase64[] = u"param-base64";

inline constexpr uint16_t kSetupSkinResource = 202;

// The option table (all with an optional argument).
const LongOption* GetSetupLongOptions();

// The name is in the map and, when `value` is not empty, its value equals
// it ignoring case.
bool HasOptionValue(const OptionsMap& map, std::u16string_view name, std::u16string_view value);

// The running program's full path.
std::string GetModuleFilePath();

// The locale name of the user interface, "en-US" style.
std::u16string UiLocaleName();

// Opens the skin of that resource (type "SKIN") and starts the UI framework
// in the language of the index (0 English, 1 Chinese, 2 Russian; any other
// English).
void InitSetupSkin(uint16_t resource, int language_index);

// The language text of a string id of the open skin; "" for an empty id.
std::u16string LoadLangString(const char16_t* id);

class CSetupApp {
 public:
  // `program_path` stands for the running program (its file name gives the
  // language part and the channel); `locale` for UiLocaleName(); `settings`
  // (null: the current user's) receives the language.
  explicit CSetupApp(std::string program_path = GetModuleFilePath(), std::optional<std::u16string> locale = {},
                     AppSettings* settings = nullptr);

  void ParseArguments(const std::vector<std::u16string>& arguments);
  const OptionsMap& options() const { return options_; }
  std::u16string option(const char16_t* name) const { return GetOption(options_, name); }

  bool isSilent() const;
  bool isShow() const;

  // The language index, computed on first use, logged and stored.
  int getInsLanguageType(CxLogger* logger);
  static std::u16string LanPartFromSetupName(std::u16string_view path);
  std::u16string GetInstallChannel() const;
  const std::string& program_path() const { return program_path_; }

  // Opens the skin and starts the UI framework in the chosen language.
  void InitUiResources(CxLogger* logger);

 private:
  std::string program_path_;
  std::optional<std::u16string> locale_;
  AppSettings* settings_;
  OptionsMap options_;
  std::optional<int> language_;
};
