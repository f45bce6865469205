#include "loginservice/helpers/folder_pick.h"

#include <utility>

#include "common/log_writer.h"
#include "platform/desktop/modal_folder_pick.h"
#include "platform/folders/folders.h"
#include "platform/text/utf.h"
#include "zuruva/core/lang_table.h"

namespace {

using vq::platform::FolderPicker;

// The one a test put in place, else the desktop's (made on the first pick).
struct Pickers {
  std::unique_ptr<FolderPicker> replacement;
  std::unique_ptr<FolderPicker> desktop;
};

Pickers& ThePickers() {
  static Pickers pickers;
  return pickers;
}

FolderPicker& Picker() {
  Pickers& pickers = ThePickers();
  if (pickers.replacement)
    return *pickers.replacement;
  if (!pickers.desktop)
    pickers.desktop = vq::platform::make_desktop_folder_picker();
  return *pickers.desktop;
}

std::string StartFolder(int csidl) {
  switch (csidl) {
    case CSIDL_PERSONAL: return vq::platform::documents_folder();
    case CSIDL_DESKTOPDIRECTORY: return vq::platform::desktop_folder();
    default: return {};
  }
}

}  // namespace

std::unique_ptr<FolderPicker> SetFolderPicker(std::unique_ptr<FolderPicker> picker) {
  return std::exchange(ThePickers().replacement, std::move(picker));
}

std::u16string LanguageTextSuffix(std::u16string_view language_code) {
  static constexpr std::pair<const char16_t*, const char16_t*> kSuffixes[] = {
      {u"ru", u"_RU_RU"}, {u"zh-cn", u"_ZN_CN"}, {u"zh-tw", u"_ZH_TW"}, {u"es", u"_ES"}, {u"fr", u"_FR"},
      {u"it", u"_IT"},    {u"pl", u"_PL"},       {u"pt", u"_PT"},       {u"tr", u"_TR"}, {u"vi", u"_VI"},
      {u"de", u"_DE"},    {u"ja", u"_JP"},       {u"hi", u"_HI"},       {u"ar", u"_AR"}, {u"ko", u"_KO"},
  };
  for (const auto& [code, suffix] : kSuffixes) {
    if (vq::text::equals_ignore_case(language_code, code))
      return suffix;
  }
  return {};
}

std::u16string PickFolderTitle(std::u16string_view language_code) {
  const std::u16string key = u"STRID_SELECT_FOLDER";
  for (const std::u16string& id : {key + LanguageTextSuffix(language_code), key}) {
    std::u16string text = zuruva::GetLangText(id.c_str());
    if (!text.empty())
      return text;
  }
  return u"Select folder";
}

std::u16string PickFolder(vq::win::Hwnd owner, int csidl, std::u16string_view language_code) {
  const vq::platform::FolderPickRequest request{
      vq::text::to_utf8(PickFolderTitle(language_code)), StartFolder(csidl), {}};
  const vq::platform::FolderPickResult result = vq::platform::pick_folder_modal(Picker(), request, owner);
  switch (result.status) {
    case vq::platform::FolderPickStatus::chosen: return vq::text::from_utf8(result.folder);
    case vq::platform::FolderPickStatus::cancelled: return {};
    case vq::platform::FolderPickStatus::unavailable: break;
  }
  VQ_LOG(kLogError, u"No folder chooser could be shown (neither the desktop portal nor zenity)");
  return {};
}
