#include "pagehost/chrome_context.h"

#include <json/json.h>

#include "pagehost/web_browser.h"
#include "platform/json/json_text.h"
#include "platform/text/utf.h"

namespace {

void ReadInt(const Json::Value& object, const char* key, int32_t* out) {
  const Json::Value& value = object[key];
  if (value.isInt())
    *out = value.asInt();
}

void ReadText(const Json::Value& object, const char* key, std::u16string* out) {
  const Json::Value& value = object[key];
  if (value.isString())
    *out = vq::text::from_utf8(value.asString());
}

void ReadBool(const Json::Value& object, const char* key, bool* out) {
  const Json::Value& value = object[key];
  if (value.isBool())
    *out = value.asBool();
}

}  // namespace

CChromeContext CChromeContext::Parse(std::u16string_view json) {
  CChromeContext options;
  const std::string utf8 = vq::text::to_utf8(json);
  Json::Value root;
  if (!vq::json::parse_text(utf8, &root) || !root.isObject())
    return options;
  ReadInt(root, "browserid", &options.browser_id);
  ReadText(root, "cookieid", &options.cookie_id);
  ReadInt(root, "browsermode", &options.browser_mode);
  ReadText(root, "url", &options.url);
  ReadInt(root, "nwactive", &options.nwactive);
  ReadBool(root, "transparent", &options.transparent);
  ReadBool(root, "contentmenu", &options.context_menu);
  ReadBool(root, "changeparentwnd", &options.change_parent_window);
  ReadBool(root, "NotifySC_CLOSE", &options.notify_close_command);
  ReadBool(root, "SkipWM_WINDOWPOSCHANGING", &options.skip_position_changing);
  ReadBool(root, "SkipUpdatePointForWM_WINDOWPOSCHANGING", &options.skip_point_update);
  ReadBool(root, "SkipUpdateSizeForWM_WINDOWPOSCHANGING", &options.skip_size_update);
  ReadBool(root, "HasTaskbarIcon", &options.taskbar_icon);
  ReadBool(root, "canopenurlfortab", &options.can_open_url_for_tab);
  ReadBool(root, "Untrusted", &options.untrusted);
  return options;
}

uint32_t CChromeContext::CreateFlags() const {
  return (transparent ? CWebBrowser::kFlagTransparent : 0) | (context_menu ? CWebBrowser::kFlagContextMenu : 0) |
         (taskbar_icon ? CWebBrowser::kFlagTaskbarIcon : 0) |
         (can_open_url_for_tab ? CWebBrowser::kFlagOpenUrlForTab : 0) | (untrusted ? CWebBrowser::kFlagUntrusted : 0);
}
