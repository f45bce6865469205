// CChromeContext: the options of one view, from the JSON text of
// "IPC_Process_CreateView". A text that does not parse to an object leaves
// every option at its default; a key of the wrong type is ignored. Shared
// between the request that made the view and the view (read-only after
// parsing). Any thread; nothing throws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct CChromeContext {
  int32_t browser_id = 0;
  std::u16string cookie_id;
  int32_t browser_mode = 0;
  std::u16string url;
  int32_t nwactive = 1;
  bool transparent = false;
  bool context_menu = false;
  bool change_parent_window = true;
  bool notify_close_command = false;
  bool skip_position_changing = false;
  bool skip_point_update = false;
  bool skip_size_update = false;
  bool taskbar_icon = false;
  bool can_open_url_for_tab = false;
  bool untrusted = false;

  static CChromeContext Parse(std::u16string_view json);
  // The create flags of CWebBrowser (1, 4, 8, 16, 32).
  uint32_t CreateFlags() const;
};
