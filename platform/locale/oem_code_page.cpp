#include "platform/locale/oem_code_page.h"

#include <cstdlib>

#include "platform/settings/settings_store.h"
#include "platform/text/codepage.h"
#include "platform/text/utf.h"

namespace vq::platform {

namespace {

constexpr char16_t kConfigKey[] = u"Software\\Corvix\\Vaultiq\\Config";
constexpr char16_t kOemCodePageValue[] = u"oemCodePage";
constexpr char kDefault[] = "CP437";

struct LocaleCodePage {
  const char* locale;  // language, or language_COUNTRY for an exception
  const char* code_page;
};

// The OEM code pages Windows gives these locales. A language_COUNTRY entry
// is looked at before its language's entry.
constexpr LocaleCodePage kLocales[] = {
    {"en_US", "CP437"},
    {"en_GB", "CP850"},
    {"en_IE", "CP850"},
    {"en_AU", "CP850"},
    {"en_NZ", "CP850"},
    {"en_CA", "CP850"},
    {"en", "CP437"},
    {"zh_TW", "CP950"},
    {"zh_HK", "CP950"},
    {"zh_MO", "CP950"},
    {"zh", "CP936"},
    {"ja", "CP932"},
    {"ko", "CP949"},
    {"th", "CP874"},
    {"vi", "CP1258"},
    // Western Europe
    {"de", "CP850"},
    {"fr", "CP850"},
    {"es", "CP850"},
    {"it", "CP850"},
    {"nl", "CP850"},
    {"pt", "CP850"},
    {"da", "CP850"},
    {"sv", "CP850"},
    {"fi", "CP850"},
    {"nb", "CP850"},
    {"nn", "CP850"},
    {"no", "CP850"},
    {"is", "CP850"},
    {"ca", "CP850"},
    {"eu", "CP850"},
    {"gl", "CP850"},
    {"af", "CP850"},
    {"fo", "CP850"},
    {"ga", "CP850"},
    {"lb", "CP850"},
    {"id", "CP850"},
    // Central Europe
    {"cs", "CP852"},
    {"pl", "CP852"},
    {"hu", "CP852"},
    {"sk", "CP852"},
    {"sl", "CP852"},
    {"hr", "CP852"},
    {"ro", "CP852"},
    {"sq", "CP852"},
    {"bs", "CP852"},
    // Cyrillic ("sr" is Cyrillic unless the locale says @latin)
    {"ru", "CP866"},
    {"uk", "CP866"},
    {"be", "CP866"},
    {"bg", "CP866"},
    {"mk", "CP866"},
    {"kk", "CP866"},
    {"ky", "CP866"},
    {"mn", "CP866"},
    {"tt", "CP866"},
    {"sr", "CP855"},
    // Others
    {"et", "CP775"},
    {"lv", "CP775"},
    {"lt", "CP775"},
    {"el", "CP737"},
    {"tr", "CP857"},
    {"az", "CP857"},
    {"he", "CP862"},
    {"iw", "CP862"},
    {"ar", "CP720"},
    {"fa", "CP720"},
    {"ur", "CP720"},
};

std::string setting_code_page() {
  SettingValue value;
  if (SettingsStore::current_user().get(kConfigKey, kOemCodePageValue, &value) != SettingsStatus::Ok)
    return {};
  if (value.type == SettingType::Dword)
    return code_page_name(std::to_string(value.dword));
  if (value.type == SettingType::String)
    return code_page_name(text::to_utf8(value.text));
  return {};
}

std::string environment_locale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value)
      return value;
  }
  return {};
}

}  // namespace

std::string code_page_name(std::string_view text) {
  if (text.empty())
    return {};
  std::string name(text);
  if (name.find_first_not_of("0123456789") == std::string::npos)
    name = "CP" + name;
  return text::code_page_known(name) ? name : std::string();
}

std::string oem_code_page_for_locale(std::string_view locale) {
  // language[_COUNTRY][.codeset][@modifier]
  size_t modifier_at = locale.find('@');
  std::string_view modifier =
      modifier_at == std::string_view::npos ? std::string_view() : locale.substr(modifier_at + 1);
  std::string_view name = locale.substr(0, std::min(locale.find('.'), modifier_at));
  std::string_view language = name.substr(0, name.find('_'));
  if (language == "sr" && modifier == "latin")
    return code_page_name("CP852");
  for (std::string_view key : {name, language}) {
    for (const LocaleCodePage& entry : kLocales) {
      if (key == entry.locale) {
        // A code page this system's iconv lacks falls back to the default.
        std::string known = code_page_name(entry.code_page);
        return known.empty() ? kDefault : known;
      }
    }
  }
  return kDefault;
}

std::string system_oem_code_page() {
  const char* env = std::getenv("VQ_CODEPAGE");
  std::string name = code_page_name(env ? env : "");
  if (name.empty())
    name = setting_code_page();
  if (name.empty())
    name = oem_code_page_for_locale(environment_locale());
  return name;
}

}  // namespace vq::platform
