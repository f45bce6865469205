#include "mainapp/foundation/history_db.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "platform/folders/scoped_temp_folder_test_support.h"

namespace {

using vq::platform::ScopedTempFolder;

// Records what registration reports to the table.
class RecordingHistory : public DBTRecoveryHistory {
 public:
  void OnTableReady(int result) override {
    ready_results.push_back(result);
    DBTRecoveryHistory::OnTableReady(result);
  }
  std::vector<int> ready_results;
};

class HistoryDbTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("XDG_DATA_HOME", temp_.path().c_str(), 1); }
  std::string DbPath() const { return temp_ / "Vaultiq/Cache/VaultiqMain/RecoveryHistory.db"; }

  // Runs a query on a second connection and returns the first column of each row.
  std::vector<std::string> Column(const std::string& sql) {
    SQLite::Database db(DbPath(), SQLite::OPEN_READONLY);
    SQLite::Statement query(db, sql);
    std::vector<std::string> rows;
    while (query.executeStep())
      rows.push_back(query.getColumn(0).getString());
    return rows;
  }
  void Raw(const std::string& sql) {
    SQLite::Database db(DbPath(), SQLite::OPEN_READWRITE);
    db.exec(sql);
  }
  static RecoveryHistoryRecord Record(std::u16string path, std::u16string ext) {
    RecoveryHistoryRecord r;
    r.full_path = std::move(path);
    r.file_ext = std::move(ext);
    r.file_size = 5000000000;
    r.status = 1;
    r.recovery_time = 1704099600;
    return r;
  }

  ScopedTempFolder temp_;
};

TEST_F(HistoryDbTest, FirstStartCreatesFileTablesVersionsAndIndexes) {
  RecoveryDBAdpter adapter;
  ASSERT_TRUE(adapter.IsOpen());
  auto history = std::make_shared<RecordingHistory>();
  EXPECT_TRUE(adapter.RegisterTable(history));
  EXPECT_EQ(history->ready_results, std::vector<int>{kTableCreated});
  struct stat st {};
  EXPECT_EQ(stat(DbPath().c_str(), &st), 0);
  EXPECT_EQ(Column("SELECT tname || '=' || ver FROM TableVersion ORDER BY tname"),
            (std::vector<std::string>{"RecoveryHistory=1", "TableVersion=1"}));
  EXPECT_EQ(Column("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='RecoveryHistory'"
                   " AND sql IS NOT NULL ORDER BY name"),
            (std::vector<std::string>{"index_ext", "index_id", "index_time"}));
}

TEST_F(HistoryDbTest, SecondStartFindsCurrentTables) {
  {
    RecoveryDBAdpter first;
    first.RegisterTable(std::make_shared<DBTRecoveryHistory>());
  }
  RecoveryDBAdpter second;
  DBTRecoveryHistory probe;
  EXPECT_EQ(second.EnsureTable(probe.GetTableDef(), true), kTableCurrent);
  auto history = std::make_shared<RecordingHistory>();
  EXPECT_TRUE(second.RegisterTable(history));
  EXPECT_EQ(history->ready_results, std::vector<int>{kTableCurrent});
  EXPECT_EQ(Column("SELECT count(*) FROM sqlite_master WHERE type='index' AND sql IS NOT NULL"),
            std::vector<std::string>{"3"});
}

// A newer program's table is left alone; one without a usable version is
// damage: the file is set aside and the table made afresh.
TEST_F(HistoryDbTest, RegistrationRefusesNewerTablesAndSetsUnversionedOnesAside) {
  struct Case {
    const char* name;
    const char* tamper;
    int ensure_result;
    bool registers;
  };
  const Case cases[] = {
      {"newer version", "UPDATE TableVersion SET ver=2 WHERE tname='RecoveryHistory'", kTableNewerThanProgram, false},
      {"no version row", "DELETE FROM TableVersion WHERE tname='RecoveryHistory'", kTableVersionUnknown, true},
      {"version as text", "UPDATE TableVersion SET ver='one' WHERE tname='RecoveryHistory'", kTableVersionUnknown,
       true},
      {"version as a fraction", "UPDATE TableVersion SET ver=1.5 WHERE tname='RecoveryHistory'", kTableVersionUnknown,
       true},
      {"version null", "UPDATE TableVersion SET ver=NULL WHERE tname='RecoveryHistory'", kTableVersionUnknown, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      RecoveryDBAdpter first;
      first.RegisterTable(std::make_shared<DBTRecoveryHistory>());
    }
    Raw(c.tamper);
    std::vector<std::u16string> damage;
    RecoveryDBAdpter adapter([&](std::u16string_view line) { damage.emplace_back(line); });
    auto history = std::make_shared<RecordingHistory>();
    EXPECT_EQ(adapter.EnsureTable(history->GetTableDef(), true), c.ensure_result);
    EXPECT_EQ(adapter.RegisterTable(history), c.registers);
    EXPECT_EQ(history->ready_results, c.registers ? std::vector<int>{kTableCreated} : std::vector<int>{});
    int visited = 0;
    adapter.ForEachTable([&](DBTableBase*) { return ++visited, true; });
    EXPECT_EQ(visited, c.registers ? 1 : 0);
    EXPECT_EQ(history->InsertHistoryRecords({Record(u"/d/a.jpg", u".jpg")}), c.registers);
    EXPECT_EQ(damage.size(), c.registers ? 1u : 0u);
    struct stat st {};
    EXPECT_EQ(stat((DbPath() + ".damaged").c_str(), &st) == 0, c.registers);
    for (const char* suffix : {"", ".damaged"})
      std::remove((DbPath() + suffix).c_str());
  }
}

TEST_F(HistoryDbTest, BatchInsertStoresBoundValuesAndLowerCaseExtensions) {
  RecoveryDBAdpter adapter;
  auto history = std::make_shared<DBTRecoveryHistory>();
  ASSERT_TRUE(adapter.RegisterTable(history));
  EXPECT_EQ(history->GetLastHistoryId(), 0);
  std::vector<RecoveryHistoryRecord> batch = {
      Record(u"/d/A.JPG", u".JPG"),       Record(u"/d/x'); DROP TABLE RecoveryHistory; --.txt", u".Txt"),
      Record(u"/d/\u4E2D.png", u".PNG"),  Record(u"/d/b", u""),
      Record(u"/d/c.\u00C9", u".\u00C9"),
  };
  ASSERT_TRUE(history->InsertHistoryRecords(batch));
  EXPECT_EQ(history->GetLastHistoryId(), 5);
  EXPECT_EQ(Column("SELECT file_ext FROM RecoveryHistory ORDER BY id"),
            (std::vector<std::string>{".jpg", ".txt", ".png", "", ".\xC3\xA9"}));
  EXPECT_EQ(Column("SELECT full_path FROM RecoveryHistory WHERE id=2"),
            std::vector<std::string>{"/d/x'); DROP TABLE RecoveryHistory; --.txt"});
  EXPECT_EQ(Column("SELECT file_size || ',' || status || ',' || recovery_time FROM RecoveryHistory "
                   "WHERE id=3"),
            std::vector<std::string>{"5000000000,1,1704099600"});
}

TEST_F(HistoryDbTest, FailedRecordRollsTheWholeBatchBack) {
  RecoveryDBAdpter adapter;
  auto history = std::make_shared<DBTRecoveryHistory>();
  ASSERT_TRUE(adapter.RegisterTable(history));
  ASSERT_TRUE(
      adapter.Exec("CREATE TRIGGER refuse BEFORE INSERT ON RecoveryHistory WHEN NEW.full_path = '/d/bad' "
                   "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  EXPECT_FALSE(
      history->InsertHistoryRecords({Record(u"/d/1", u".a"), Record(u"/d/bad", u".b"), Record(u"/d/3", u".c")}));
  EXPECT_EQ(Column("SELECT count(*) FROM RecoveryHistory"), std::vector<std::string>{"0"});
  EXPECT_EQ(history->GetLastHistoryId(), 0);
  // The adapter is usable afterwards.
  EXPECT_TRUE(history->InsertHistoryRecords({Record(u"/d/ok", u".a")}));
  EXPECT_EQ(history->GetLastHistoryId(), 1);
}

// A table at version 3 whose older schemas are upgraded step by step.
class NotesTable : public DBTableBase {
 public:
  explicit NotesTable(std::string third_alter) : DBTableBase("Notes"), third_alter_(std::move(third_alter)) {}
  int Version() const override { return version; }
  void BuildVersionSteps(std::vector<VersionStep>& steps) const override {
    steps.push_back({1, "'a' INT", ""});
    steps.push_back({2, "'a' INT, 'b' INT", "ADD COLUMN 'b' INT"});
    steps.push_back({3, "'a' INT, 'b' INT, 'c' TEXT", third_alter_});
  }
  int version = 3;

 private:
  std::string third_alter_;
};

TEST_F(HistoryDbTest, TablesUpgradeThroughTheirSteps) {
  struct Case {
    const char* name;
    const char* third_alter;
    int result;
    const char* recorded;
  };
  const Case cases[] = {
      {"upgrade 1 to 3", "ADD COLUMN 'c' TEXT", kTableUpgraded, "3"},
      {"bad clause", "ADD COLUMN", kTableUpgradeFailed, "1"},
      {"empty clause", "", kTableUpgradeFailed, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecoveryDBAdpter adapter;
    NotesTable old_program(c.third_alter);
    old_program.version = 1;
    ASSERT_EQ(adapter.EnsureTable(old_program.GetTableDef(), true), kTableCreated);
    NotesTable new_program(c.third_alter);
    EXPECT_EQ(adapter.EnsureTable(new_program.GetTableDef(), true), c.result);
    // A failed upgrade leaves no step half done.
    EXPECT_EQ(Column("SELECT ver FROM TableVersion WHERE tname='Notes'"), std::vector<std::string>{c.recorded});
    EXPECT_TRUE(adapter.Exec("DROP TABLE Notes"));
    EXPECT_TRUE(adapter.Exec("DELETE FROM TableVersion WHERE tname='Notes'"));
  }
}

TEST_F(HistoryDbTest, UnopenableDatabaseMakesEveryOperationFail) {
  DatabaseAdpter adapter(temp_ / "no/such/folder/x.db");
  EXPECT_FALSE(adapter.IsOpen());
  auto history = std::make_shared<DBTRecoveryHistory>();
  EXPECT_EQ(adapter.EnsureTable(history->GetTableDef(), true), kTableNoDatabase);
  EXPECT_FALSE(adapter.RegisterTable(history));
  EXPECT_FALSE(adapter.RegisterTable(nullptr));
  EXPECT_FALSE(adapter.Exec("SELECT 1"));
  EXPECT_FALSE(adapter.IndexExists("RecoveryHistory", "index_id"));
  EXPECT_FALSE(history->InsertHistoryRecords({Record(u"/d/a", u".a")}));
  EXPECT_EQ(history->GetLastHistoryId(), 0);
}

TEST_F(HistoryDbTest, TablesOutliveTheirAdapterAndVisitsStopOnFalse) {
  auto history = std::make_shared<DBTRecoveryHistory>();
  auto notes = std::make_shared<NotesTable>("ADD COLUMN 'c' TEXT");
  {
    RecoveryDBAdpter adapter;
    ASSERT_TRUE(adapter.RegisterTable(history));
    ASSERT_TRUE(adapter.RegisterTable(notes));
    std::vector<std::string> visited;
    adapter.ForEachTable([&](DBTableBase* t) {
      visited.push_back(t->Name());
      return false;
    });
    EXPECT_EQ(visited, std::vector<std::string>{"RecoveryHistory"});
    adapter.ForEachTable({});
    EXPECT_EQ(history->Owner(), &adapter);
  }
  EXPECT_EQ(history->Owner(), nullptr);
  EXPECT_FALSE(history->InsertHistoryRecords({Record(u"/d/a", u".a")}));
  EXPECT_EQ(history->GetLastHistoryId(), 0);
  EXPECT_FALSE(notes->IndexExists("index_id"));
}

TEST_F(HistoryDbTest, NamesThatAreNotIdentifiersAreRefused) {
  RecoveryDBAdpter adapter;
  EXPECT_FALSE(adapter.CreateTableWithVersion("x; DROP TABLE TableVersion", "'a' INT", 1, true));
  adapter.CreateIndex("TableVersion", "i; DROP TABLE TableVersion", "ver");
  EXPECT_EQ(Column("SELECT count(*) FROM TableVersion"), std::vector<std::string>{"1"});
}

}  // namespace
