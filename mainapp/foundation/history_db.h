// The recovery history database and the small table layer behind it.
//
// "RecoveryHistory.db" lives in <user data>/Cache/VaultiqMain (created when
// missing) and is reached only through SQLiteCpp. Each table declares its
// schema by versions; the table "TableVersion" records the version of every
// table, so a later program creates or upgrades its tables on registration.
//
// Threads: every operation may be called from any thread. The database lock
// is recursive (table creation, upgrade and version recording nest inside
// EnsureTable); inserts and the last-id query hold it for their whole run.
// The table list has its own lock, held while ForEachTable visits, so a
// visitor must not register a table. The database is also opened in SQLite's
// serialised mode.
//
// Ownership: the adapter holds shared pointers to its registered tables and
// each table a plain pointer back to the adapter, cleared when the adapter is
// destroyed; a table that outlives its adapter does nothing and returns
// false or 0.
//
// Safety: every value is bound as a parameter, never spliced into SQL.
// Table, index and column names come from the program; names that are not
// plain identifiers are refused.
//
// Several copies of the program share the file: every connection waits up to
// five seconds for another's write to end, writes take the write lock when
// their transaction begins, and a registration that meets a busy database
// (or a table another copy created in the same instant) tries again.
//
// A damaged file (not a database, a broken header, schema page or tree, a
// schema format SQLite cannot read, a table without an integer version in
// "TableVersion") is logged, kept beside as "RecoveryHistory.db.damaged"
// (".damaged.2", ...) with its journal, and replaced by a fresh database in
// which the registered tables are made again; the damage is found when the
// database is opened, when a table is registered or when a batch insert
// meets it (that batch is then inserted into the fresh database).
//
// Errors never throw out of this layer: a database that cannot be opened
// leaves the adapter without one (every operation then fails), a failed
// statement gives false, and a failed batch insert leaves nothing of the
// batch behind.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace SQLite {
class Database;
}

// EnsureTable's results.
inline constexpr int kTableNoDatabase = 0;
inline constexpr int kTableCreated = 1;
inline constexpr int kTableUpgraded = 2;
inline constexpr int kTableCurrent = 3;
inline constexpr int kTableCreateFailed = -1;
inline constexpr int kTableUpgradeFailed = -2;
inline constexpr int kTableNewerThanProgram = -3;
inline constexpr int kTableVersionUnknown = -4;  // the table exists without a usable version row

struct VersionStep {
  int version = 0;
  std::string columns;  // the table's full column list at this version
  std::string alter;    // the ALTER TABLE clause from the previous version
};

struct TableDef {
  std::string name;
  int version = 0;
  std::vector<VersionStep> steps;  // ascending versions
};

class DBTableBase;

class DatabaseAdpter {
 public:
  // Where the damage of a database is reported; by default the program's
  // log as an error.
  using DamageLog = std::function<void(std::u16string_view message)>;

  // Opens (creating) the database at a UTF-8 path and makes sure the
  // version table exists; an empty path opens nothing.
  explicit DatabaseAdpter(const std::string& utf8_path, DamageLog damage_log = {});
  virtual ~DatabaseAdpter();
  DatabaseAdpter(const DatabaseAdpter&) = delete;
  DatabaseAdpter& operator=(const DatabaseAdpter&) = delete;

  bool IsOpen() const { return db_ != nullptr; }

  int EnsureTable(const TableDef& def, bool use_rowid);
  bool RegisterTable(const std::shared_ptr<DBTableBase>& table);
  // Visits the registered tables in order until the visitor says false.
  void ForEachTable(const std::function<bool(DBTableBase*)>& visitor);

  bool Exec(const std::string& sql);
  bool Exec(const std::string& sql, std::string* error);
  void CreateIndex(const std::string& table, const std::string& index, const std::string& columns);
  bool IndexExists(const std::string& table, const std::string& index);
  bool CreateTableWithVersion(const std::string& name, const std::string& columns, int version, bool use_rowid);
  bool UpgradeTable(const std::string& name, int from_version, int to_version, const std::vector<VersionStep>& steps);
  bool SetTableVersion(const std::string& name, int version);

  // For table classes: the database under its lock.
  std::recursive_mutex& DatabaseLock() { return db_lock_; }
  SQLite::Database* Database() { return db_.get(); }
  // For table classes, with the database lock held, after a statement threw
  // `failure`: when it says the file is damaged, sets the file aside and
  // opens a fresh database with every registered table. True when it did.
  bool ReplaceIfDamaged(const std::exception& failure);

 private:
  void OpenLocked();
  void ReplaceDamagedLocked(const std::string& reason);
  int EnsureTableOnce(const TableDef& def, bool use_rowid);
  int CreateFromSteps(const TableDef& def, bool use_rowid);
  bool TableExists(const std::string& name, bool* exists);
  // The recorded version, or kTableVersionUnknown when the table has no
  // row or one that is no integer; false when the query failed.
  bool StoredVersion(const std::string& name, int* version);
  // An EnsureTable result that says the file cannot serve: damage SQLite
  // found, or a table without a usable version.
  bool IsUnusable(int ensure_result) const;
  std::string DamageReason(const std::string& table, int ensure_result) const;
  // Keeps the SQLite result code of a failure for the retry and damage
  // decisions.
  void Note(const std::exception& failure);

  std::string path_;
  DamageLog damage_log_;
  std::recursive_mutex db_lock_;
  std::unique_ptr<SQLite::Database> db_;
  int last_failure_ = 0;                               // under db_lock_
  std::vector<std::shared_ptr<DBTableBase>> ensured_;  // under db_lock_: made again after a replacement
  std::mutex tables_lock_;
  std::vector<std::shared_ptr<DBTableBase>> tables_;
};

// The history database in the user's data folder.
class RecoveryDBAdpter : public DatabaseAdpter {
 public:
  explicit RecoveryDBAdpter(DamageLog damage_log = {});
  // <user data>/Cache/VaultiqMain/RecoveryHistory.db; the folder is created.
  static std::string DatabasePath();
};

class DBTableBase {
 public:
  explicit DBTableBase(std::string name) : name_(std::move(name)) {}
  virtual ~DBTableBase() = default;

  virtual TableDef GetTableDef() const;
  virtual int Version() const { return 1; }
  virtual void BuildVersionSteps(std::vector<VersionStep>& steps) const = 0;
  // Called with EnsureTable's result after a successful registration.
  virtual void OnTableReady(int /*result*/) {}
  virtual bool UseRowid() const { return true; }

  void CreateIndex(const std::string& index, const std::string& columns);
  bool IndexExists(const std::string& index);
  const std::string& Name() const { return name_; }
  DatabaseAdpter* Owner() const { return owner_.load(); }

 private:
  friend class DatabaseAdpter;
  std::string name_;
  std::atomic<DatabaseAdpter*> owner_{nullptr};
};

// One written file as the recovery window hands it over.
struct RecoveryHistoryRecord {
  int64_t id = 0;  // assigned by the database, not stored from here
  std::u16string full_path;
  int64_t file_size = 0;
  int status = 0;
  int64_t recovery_time = 0;
  int64_t reserved = 0;  // not stored
  std::u16string file_ext;
};

class DBTRecoveryHistory : public DBTableBase {
 public:
  DBTRecoveryHistory() : DBTableBase("RecoveryHistory") {}

  void BuildVersionSteps(std::vector<VersionStep>& steps) const override;
  // Creates the indexes on "id", "recovery_time" and "file_ext" when absent.
  void OnTableReady(int result) override;

  // All records in one transaction; on any failure nothing is kept.
  bool InsertHistoryRecords(const std::vector<RecoveryHistoryRecord>& records);
  // The largest id, 0 when the table is empty.
  int64_t GetLastHistoryId();
};
