#include "platform/desktop/zenity_environment.h"

#include <locale.h>

namespace vq::platform {
namespace {

bool has_utf8_codeset(std::string_view locale) {
  const size_t dot = locale.find('.');
  if (dot == std::string_view::npos)
    return false;
  std::string codeset;
  for (char c : locale.substr(dot + 1, locale.find('@') - dot - 1)) {
    if (c != '-')
      codeset += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return codeset == "utf8";
}

std::string_view variable_name(std::string_view entry) { return entry.substr(0, entry.find('=')); }

std::string_view variable_value(std::string_view entry) {
  const size_t equals = entry.find('=');
  return equals == std::string_view::npos ? std::string_view() : entry.substr(equals + 1);
}

// The value of `name` in `env`, empty when it is unset or empty (which the
// C library takes for unset).
std::string_view value_of(char** env, std::string_view name) {
  for (char** e = env; e != nullptr && *e != nullptr; ++e) {
    if (variable_name(*e) == name)
      return variable_value(*e);
  }
  return {};
}

bool is_category_variable(std::string_view name) { return name.substr(0, 3) == "LC_"; }

}  // namespace

bool locale_installed(std::string_view name) {
  // An empty name would mean "from the environment" to newlocale.
  if (name.empty())
    return false;
  const locale_t locale = ::newlocale(LC_ALL_MASK, std::string(name).c_str(), locale_t{});
  if (locale == locale_t{})
    return false;
  ::freelocale(locale);
  return true;
}

std::vector<std::string> zenity_environment(char** env, const std::function<bool(std::string_view)>& installed) {
  const auto utf8 = [&installed](std::string_view name) { return has_utf8_codeset(name) && installed(name); };
  const std::string_view all = value_of(env, "LC_ALL");
  std::vector<std::string> out;
  if (!all.empty() && utf8(all)) {
    for (char** e = env; e != nullptr && *e != nullptr; ++e)
      out.emplace_back(*e);
    return out;
  }
  // The LANG put in place of the one there; empty: that one stays.
  std::string lang;
  if (!all.empty())
    lang = installed(all) ? std::string(all) : kUtf8FallbackLocale;
  else if (const std::string_view given = value_of(env, "LANG"); !given.empty() && !installed(given))
    lang = kUtf8FallbackLocale;
  for (char** e = env; e != nullptr && *e != nullptr; ++e) {
    const std::string_view name = variable_name(*e);
    const std::string_view value = variable_value(*e);
    const bool hidden_by_all = !all.empty() && (is_category_variable(name) || name == "LANG");
    const bool replaced = name == "LANG" && !lang.empty();
    const bool lacking = is_category_variable(name) && !value.empty() && !installed(value);
    if (!hidden_by_all && !replaced && !lacking)
      out.emplace_back(*e);
  }
  if (!lang.empty())
    out.push_back("LANG=" + lang);
  std::string_view ctype = all.empty() ? value_of(env, "LC_CTYPE") : std::string_view();
  if (ctype.empty() || !installed(ctype))
    ctype = lang.empty() ? value_of(env, "LANG") : std::string_view(lang);
  if (!utf8(ctype)) {
    std::erase_if(out, [](const std::string& entry) { return variable_name(entry) == "LC_CTYPE"; });
    out.push_back(std::string("LC_CTYPE=") + kUtf8FallbackLocale);
  }
  return out;
}

}  // namespace vq::platform
