// Several copies of the program at once, as separate processes that start
// together: each must find the shared files as it expects. Children are
// bounded by an alarm, so a hang fails the test instead of stalling it.

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "mainapp/foundation/history_db.h"
#include "platform/folders/scoped_temp_folder_test_support.h"

namespace {

using vq::platform::ScopedTempFolder;

constexpr unsigned kChildSeconds = 60;

// Runs `body` in `count` child processes released together through a pipe
// (no sleeps); each child's exit code is what `body` returned for it, or
// 200 when it died.
std::vector<int> RunTogether(int count, const std::function<int(int child)>& body) {
  int gate[2];
  if (pipe(gate) != 0)
    return {};
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    pid_t pid = fork();
    if (pid == 0) {
      alarm(kChildSeconds);
      close(gate[1]);
      char byte;
      // Returns 0 (end of file) once the parent closes its end.
      while (read(gate[0], &byte, 1) < 0) {
      }
      _exit(body(i));
    }
    children.push_back(pid);
  }
  close(gate[0]);
  close(gate[1]);
  std::vector<int> codes;
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 200);
  }
  return codes;
}

RecoveryHistoryRecord Record(int child, int batch, int index) {
  RecoveryHistoryRecord record;
  record.full_path = u"/dest/" + std::u16string(1, static_cast<char16_t>(u'a' + child)) + u"/" +
                     std::u16string(1, static_cast<char16_t>(u'A' + batch)) + std::u16string(index + 1, u'x');
  record.file_ext = u".JPG";
  record.file_size = index;
  return record;
}

// Copies of the program that meet a fresh folder register the history
// tables at the same moment and then write their batches over each other;
// every registration and every batch must hold.
TEST(SeveralCopies, ShareTheHistoryDatabaseWithoutLosingABatch) {
  constexpr int kCopies = 4, kBatches = 12, kRecords = 20;
  ScopedTempFolder temp;
  setenv("XDG_DATA_HOME", temp.path().c_str(), 1);
  std::vector<int> codes = RunTogether(kCopies, [](int child) {
    RecoveryDBAdpter adapter;
    auto history = std::make_shared<DBTRecoveryHistory>();
    if (!adapter.RegisterTable(history))
      return 1;
    for (int batch = 0; batch < kBatches; ++batch) {
      std::vector<RecoveryHistoryRecord> records;
      for (int i = 0; i < kRecords; ++i)
        records.push_back(Record(child, batch, i));
      if (!history->InsertHistoryRecords(records))
        return 2;
    }
    return 0;
  });
  // 1: a registration failed; 2: a batch failed; 200: the child died.
  EXPECT_EQ(codes, std::vector<int>(kCopies, 0));
  SQLite::Database db(temp / "Vaultiq/Cache/VaultiqMain/RecoveryHistory.db", SQLite::OPEN_READONLY);
  EXPECT_EQ(db.execAndGet("SELECT count(*) FROM RecoveryHistory").getInt(), kCopies * kBatches * kRecords);
  EXPECT_EQ(db.execAndGet("SELECT count(DISTINCT full_path) FROM RecoveryHistory").getInt(),
            kCopies * kBatches * kRecords);
  EXPECT_EQ(db.execAndGet("SELECT count(*) FROM TableVersion").getInt(), 2);
}

}  // namespace
