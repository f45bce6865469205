// Where the user came from into a recovery: filled by the main window from
// the home-page entry it was started from, read when the previewer is
// started (the act and clkitem texts of its command line). One record per
// process; the main window writes it on the UI thread and the previewer
// launch reads it on the DATA thread, so it is read and written as a whole
// under a lock.
#pragma once

#include <mutex>
#include <string>

class RecoveryEntryInfo {
 public:
  struct Values {
    bool first_flag = true;    // the scanned item is on a local disk
    bool second_flag = false;  // the desktop quick item started the scan
    std::u16string act;
    int code = 551;
    std::u16string clkitem;
  };

  static RecoveryEntryInfo& GetInstance() {
    static RecoveryEntryInfo instance;
    return instance;
  }
  Values Get() const {
    std::lock_guard lock(lock_);
    return values_;
  }
  void Set(Values values) {
    std::lock_guard lock(lock_);
    values_ = std::move(values);
  }

 private:
  mutable std::mutex lock_;
  Values values_;
};
