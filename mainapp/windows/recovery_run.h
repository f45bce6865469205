// One recovery run: the files of a run recovered one at a time into the
// run's destination, and its history written when it is over.
//
// Four threads take part. The UI thread decides what comes next after each
// engine event (OnEvent, from WM_RECOVERY_PROGRESS) and hands the next file
// over; the run's consumer thread lays out the file's folder and name below
// the destination and posts its recovery to the front of the RECV queue;
// RECV calls the engine, whose events come back to the window; the IO queue
// writes the history rows in one transaction, starts the previewer on the
// result and posts WM_CLOSE to the window (after marking the run ended, so
// the window knows that close is the run's own).
//
// The run works on copies of the rows made at its start: the views keep
// theirs untouched. Folders and files are made beneath the destination
// without following links, and the engine gets each file's path through
// the descriptor of its folder. Exactly one file is in flight: the next is
// handed over only after the completion of the one before reached the UI
// thread. The consumer is joined when the run goes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mainapp/foundation/history_db.h"
#include "mainapp/scancore/ui_item_info.h"
#include "platform/fd/unique_fd.h"
#include "platform/thread/thread.h"
#include "platform/window/win_types.h"

// Engine events of a recovery (wparam of WM_RECOVERY_PROGRESS).
inline constexpr int kRecoveryEventBegin = 8;
inline constexpr int kRecoveryEventComplete = 9;
inline constexpr int kRecoveryEventAbort = 10;

class RecoveryRun {
 public:
  // Told on the UI thread before each new file is handed over.
  using ProgressHook = std::function<void(size_t index, size_t total, const std::u16string& name)>;

  // `destination` ends with '/': the run's own folder inside the chosen
  // one, made by the run. `window` gets the engine's events and the final
  // WM_CLOSE. UI thread.
  RecoveryRun(vq::win::Hwnd window, std::u16string destination, const UIItemList& items, ProgressHook progress);
  ~RecoveryRun();
  RecoveryRun(const RecoveryRun&) = delete;
  RecoveryRun& operator=(const RecoveryRun&) = delete;

  // Starts the consumer and hands over the first file.
  void Start();
  // An engine event: 8 begin, 9 complete (value 0 or the error), 10 abort.
  void OnEvent(int event, int value);
  // The user confirmed the stop: the engine cancels the file in flight and
  // the next event ends the run.
  void Stop();

  // The IO task has written the history and posted WM_CLOSE.
  bool Ended() const { return ended_->load(); }
  size_t Index() const { return index_; }
  size_t Total() const { return items_.size(); }
  // Where each file went (its destination path), in run order; empty for a
  // file not tried. Read after the run ended.
  std::vector<std::u16string> Destinations() const;

 private:
  struct RunItem {
    std::shared_ptr<UIItemInfo> row;  // the run's own copy
    std::u16string group_text;
    std::u16string destination;  // written by the consumer
    bool retry = false;
  };

  void Handover(bool finish);
  void Success();
  void Error(int code);
  void Next();
  void Finish();
  bool DestinationExists() const;
  void Consume();
  void Place(RunItem& item);
  vq::platform::UniqueFd RunFolder();
  void FailFile(int error);
  void PostRecordHistory();

  vq::win::Hwnd window_;
  std::u16string destination_;
  std::u16string lost_drive_;
  std::vector<RunItem> items_;
  ProgressHook progress_;
  size_t index_ = 0;  // UI thread
  bool cancel_ = false;

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<size_t> queue_;                    // under lock_
  bool stop_ = false;                           // under lock_
  std::vector<RecoveryHistoryRecord> history_;  // under lock_

  vq::platform::UniqueFd run_folder_;  // consumer thread
  std::shared_ptr<std::atomic<bool>> ended_ = std::make_shared<std::atomic<bool>>(false);
  vq::platform::Thread consumer_;
};

// The history of a finished run (IO queue): rows in one transaction into
// the user's history database (opened once per process), then the previewer
// in result mode. The id of the newest row before them, 0 when there is no
// table.
int64_t RecordRecoveryHistory(const std::vector<RecoveryHistoryRecord>& rows);
