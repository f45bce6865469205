// One recovery run: the files of a run recovered into the run's destination,
// and its history written when it is over.
//
// Four threads take part (recovery_pipeline.h). The UI thread hands the
// run's files over at its start and decides what comes next after each
// completion (OnEvent, from WM_RECOVERY_PROGRESS): the next file, a retry,
// the end; the run's consumer thread lays out each file's folder and name
// below the destination a few files ahead; RECV recovers the prepared files
// in order, naming each once the one before it has ended, and the engine's
// events come back to the window; the IO queue writes the history rows in
// one transaction, starts the previewer on the result and posts WM_CLOSE to
// the window (after marking the run ended, so the window knows that close
// is the run's own).
//
// The run works on copies of the rows made at its start: the views keep
// theirs untouched. Folders and files are made beneath the destination
// without following links, and the engine gets each file's path through
// the descriptor of its folder. After a failed file nothing more is
// written until the UI has decided; a stop lets no new file start, counts
// the files that ended before it and not the one it cut short. The
// consumer is joined when the run goes.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mainapp/foundation/history_db.h"
#include "mainapp/scancore/ui_item_info.h"
#include "mainapp/windows/recovery_pipeline.h"
#include "platform/fd/unique_fd.h"
#include "platform/thread/thread.h"
#include "platform/window/win_types.h"

// Engine events of a recovery (wparam of WM_RECOVERY_PROGRESS).
inline constexpr int kRecoveryEventBegin = 8;
inline constexpr int kRecoveryEventComplete = 9;
inline constexpr int kRecoveryEventAbort = 10;

// How a run went, for the word the main window says at its end.
struct RecoveryOutcome {
  size_t total = 0;
  size_t recovered = 0;
  size_t failed = 0;          // tried and not recovered
  bool out_of_space = false;  // a file failed for want of room on the destination
  size_t NotTried() const { return total - recovered - failed; }
};

class RecoveryRun {
 public:
  // Told on the UI thread as each file becomes the current one (not on a
  // retry, not after the last).
  using ProgressHook = std::function<void(size_t index, size_t total, const std::u16string& name)>;

  // `destination` ends with '/': the run's own folder inside the chosen
  // one, made by the run. `window` gets the engine's events and the final
  // WM_CLOSE. UI thread.
  RecoveryRun(vq::win::Hwnd window, std::u16string destination, const UIItemList& items, ProgressHook progress);
  ~RecoveryRun();
  RecoveryRun(const RecoveryRun&) = delete;
  RecoveryRun& operator=(const RecoveryRun&) = delete;

  // Starts the consumer and hands the files over.
  void Start();
  // An engine event: 8 begin, 9 complete (value 0 or the error), 10 abort.
  void OnEvent(int event, int value);
  // The user confirmed the stop: the engine cancels the file in flight, no
  // file starts any more, and the run ends once the files started before
  // have come back.
  void Stop();

  // The run's end is decided (UI thread): no file starts any more.
  bool Finishing() const { return finishing_; }
  // The IO task has written the history and posted WM_CLOSE.
  bool Ended() const { return ended_->load(); }
  size_t Index() const { return index_; }
  size_t Total() const { return items_.size(); }
  // Where each file went (its destination path), in run order; empty for a
  // file not tried. Read after the run ended.
  std::vector<std::u16string> Destinations() const;
  // The files recovered and failed so far (UI thread).
  RecoveryOutcome Outcome() const;

 private:
  struct RunItem {
    std::shared_ptr<UIItemInfo> row;  // the run's own copy
    std::u16string group_text;
    bool retried = false;  // UI thread
  };

  void Success();
  void Error(int code);
  void Abort();
  void Record(int status);
  void ShowCurrent();
  void Advance();
  void Finish();
  bool DestinationExists() const;
  void Consume();
  PreparedRecovery Prepare(const RecoveryPipeline::Handed& handed);
  std::shared_ptr<const vq::platform::UniqueFd> Folder(const std::u16string& relative);
  vq::platform::UniqueFd RunFolder();
  void PostRecordHistory();

  vq::win::Hwnd window_;
  std::u16string destination_;
  std::u16string lost_drive_;
  std::vector<RunItem> items_;
  ProgressHook progress_;
  std::shared_ptr<RecoveryPipeline> pipeline_;

  // UI thread.
  size_t index_ = 0;        // the current file: every file before it is done
  size_t completions_ = 0;  // completions seen, retries included
  bool cancel_ = false;
  RecoveryPipeline::Counts at_stop_;
  bool finishing_ = false;
  RecoveryOutcome outcome_;
  // Written on the UI thread until Finish, read by the consumer after it.
  std::vector<RecoveryHistoryRecord> history_;

  // Consumer thread.
  vq::platform::UniqueFd run_folder_;
  std::u16string cached_relative_;  // the last file's folder, open
  std::shared_ptr<const vq::platform::UniqueFd> cached_folder_;

  std::shared_ptr<std::atomic<bool>> ended_ = std::make_shared<std::atomic<bool>>(false);
  vq::platform::Thread consumer_;
};

// The history of a finished run (IO queue): rows in one transaction into
// the user's history database (opened once per process), then the previewer
// in result mode. The id of the newest row before them, 0 when there is no
// table.
int64_t RecordRecoveryHistory(const std::vector<RecoveryHistoryRecord>& rows);
