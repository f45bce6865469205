#include "install/core/setup_app.h"

#include <stdlib.h>

#include "common/app_settings.h"
#include "install/logger/cx_logger.h"
#include "platform/folders/folders.h"
#include "platform/text/utf.h"
#include "zuruva/core/framework.h"
#include "zuruva/core/lang_table.h"

namespace {

constexpr char16_t kAppTag[] = u"CSetupApp::getInsLanguageType";
constexpr size_t kMaxLocaleName = 85;

const LongOption kSetupOptions[] = {
    {kOptShow, kOptionalArgument, nullptr, 0},        {kOptFrom, kOptionalArgument, nullptr, 0},
    {kOptSilent, kOptionalArgument, nullptr, 0},      {kOptLanguage, kOptionalArgument, nullptr, 0},
    {kOptParamBase64, kOptionalArgument, nullptr, 0}, {nullptr, 0, nullptr, 0},
};

struct LanguageFolders {
  const char16_t* lang;
  const char16_t* theme;
};
const LanguageFolders kFolders[] = {
    {u"lang\\en-US", u"themes\\en-US\\default"},
    {u"lang\\zh-CN", u"themes\\zh-CN\\default"},
    {u"lang\\ru-RU", u"themes\\ru-RU\\default"},
};

std::u16string_view FileNamePart(std::u16string_view path) {
  const size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

int LanguageOfPart(std::u16string_view part, bool ignore_case) {
  struct Name {
    const char16_t* name;
    int index;
  };
  const Name names[] = {{u"en", kLanguageEnglish}, {u"zh", kLanguageChinese}, {u"ru", kLanguageRussian}};
  for (const Name& n : names) {
    if (ignore_case ? vq::text::equals_ignore_case(part, n.name) : part == n.name)
      return n.index;
  }
  return -1;
}

}  // namespace

const LongOption* GetSetupLongOptions() { return kSetupOptions; }

bool HasOptionValue(const OptionsMap& map, std::u16string_view name, std::u16string_view value) {
  const auto it = map.find(std::u16string(name));
  return it != map.end() && (value.empty() || vq::text::equals_ignore_case(it->second, value));
}

std::string GetModuleFilePath() { return vq::platform::program_path(); }

std::u16string UiLocaleName() {
  std::string name;
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = getenv(variable);
    if (value && *value) {
      name = value;
      break;
    }
  }
  name = name.substr(0, name.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX")
    return u"en-US";
  for (char& c : name) {
    if (c == '_')
      c = '-';
  }
  return vq::text::from_utf8(name.substr(0, kMaxLocaleName));
}

std::u16string LoadLangString(const char16_t* id) {
  if (id == nullptr || *id == 0)
    return u"";
  return zuruva::GetLangText(id);
}

CSetupApp::CSetupApp(std::string program_path, std::optional<std::u16string> locale, AppSettings* settings)
    : program_path_(std::move(program_path)),
      locale_(std::move(locale)),
      settings_(settings ? settings : &AppSettings::GetInstance()) {}

void CSetupApp::ParseArguments(const std::vector<std::u16string>& arguments) {
  ::ParseArguments(arguments, kSetupOptions, options_);
}

bool CSetupApp::isSilent() const { return HasOptionValue(options_, kOptSilent, u""); }
bool CSetupApp::isShow() const { return HasOptionValue(options_, kOptShow, u""); }

std::u16string CSetupApp::LanPartFromSetupName(std::u16string_view path) {
  const std::u16string_view name = FileNamePart(path);
  const size_t last = name.rfind(u'_');
  if (last == std::u16string_view::npos || last == 0)
    return u"";
  const size_t before = name.rfind(u'_', last - 1);
  if (before == std::u16string_view::npos)
    return u"";
  return std::u16string(name.substr(before + 1, last - before - 1));
}

int CSetupApp::getInsLanguageType(CxLogger* logger) {
  if (language_)
    return *language_;
  int index = kLanguageEnglish;
  if (options_.count(kOptLanguage) != 0) {
    const std::u16string value = options_.at(kOptLanguage);
    index = value == u"ch" ? kLanguageChinese : value == u"ru" ? kLanguageRussian : kLanguageEnglish;
    if (logger)
      logger->Write(kAppTag, u"has OPT_LANGUAGE lan=%d", index);
  } else if (const std::u16string part = LanPartFromSetupName(vq::text::from_utf8(program_path_));
             part == u"LanEn" || part == u"LanCh" || part == u"LanRu") {
    index = part == u"LanCh" ? kLanguageChinese : part == u"LanRu" ? kLanguageRussian : kLanguageEnglish;
    if (logger)
      logger->Write(kAppTag, u"LanPartFromSetupName lan=%d", index);
  } else {
    const std::u16string locale = locale_ ? *locale_ : UiLocaleName();
    const int found = LanguageOfPart(std::u16string_view(locale).substr(0, locale.find(u'-')), true);
    index = found < 0 ? kLanguageEnglish : found;
    if (logger)
      logger->Write(kAppTag, u"GetUserDefaultUILanguageName lan=%d langCode=%s", index, locale);
  }
  settings_->WriteLanguageSetting(index);
  language_ = index;
  return index;
}

std::u16string CSetupApp::GetInstallChannel() const {
  std::u16string from = option(kOptFrom);
  if (!from.empty())
    return from;
  const std::u16string path = vq::text::from_utf8(program_path_);
  std::u16string_view name = FileNamePart(path);
  const size_t last = name.rfind(u'_');
  if (last == std::u16string_view::npos)
    return u"";
  name.remove_prefix(last + 1);
  return std::u16string(name.substr(0, name.rfind(u'.')));
}

void CSetupApp::InitUiResources(CxLogger* logger) { InitSetupSkin(kSetupSkinResource, getInsLanguageType(logger)); }

void InitSetupSkin(uint16_t resource, int language_index) {
  zuruva::SetResourceZip(resource, u"SKIN", "");
  const LanguageFolders& folders = kFolders[language_index >= 0 && language_index < 3 ? language_index : 0];
  zuruva::Init(u"resources\\", folders.theme, folders.lang, 1);
}
