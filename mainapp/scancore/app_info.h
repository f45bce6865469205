// The record the account-service client announces to the service: which
// program this is, filled once by the application at start-up. Plain value.
#pragma once

#include <string>

struct AppInfo {
  int task_bar_index = 0;
  bool tray_instance = false;
  bool task_bar_cluster = false;
  std::u16string name = u"Dezud";
  std::u16string group;
  std::u16string model_id;
  std::u16string language;       // "en", "zh-cn" or "ru"
  std::u16string task_bar_icon;  // the main program's full path
  std::u16string channel;
  std::u16string version;  // "%d.%d.%d.%d" of the program's own file
};
