#include "mainapp/foundation/history_db.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include "common/app_paths.h"
#include "common/log_writer.h"
#include "common/text_utils.h"
#include "platform/folders/folders.h"
#include "platform/text/case_fold.h"
#include "platform/text/utf.h"
#include "platform/text/wformat.h"

using vq::text::nformat;

namespace {

constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_SHAREDCACHE;
static_assert(kOpenFlags == 0x30006);
// Two copies of the program write the same file; without a wait most of
// their statements would fail at once with SQLITE_BUSY.
constexpr int kBusyTimeoutMs = 5000;
// Tries of a registration that met a busy database.
constexpr int kBusyAttempts = 3;

bool IsBusy(int code) { return code == SQLITE_BUSY || code == SQLITE_LOCKED; }
// Beyond SQLite's own codes: the header says a format SQLite cannot read.
constexpr int kUnsupportedFormat = 0x100;
bool IsDamage(int code) { return code == SQLITE_CORRUPT || code == SQLITE_NOTADB || code == kUnsupportedFormat; }

void LogDamage(std::u16string_view message) { VQ_LOG(kLogError, u"%s", message); }

const TableDef& VersionTableDef() {
  static const TableDef def{"TableVersion", 1, {{1, "'tname' TEXT PRIMARY KEY  NOT NULL, 'ver' INT", ""}}};
  return def;
}

// Names are spliced into statements, so only plain identifiers pass.
bool IsPlainIdentifier(const std::string& name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
    return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok)
      return false;
  }
  return true;
}

std::u16string LowerCase(std::u16string text) {
  for (char16_t& c : text)
    c = vq::text::fold_case(c);
  return text;
}

// Throws what SQLite reports; the transaction rolls back on the way out.
void InsertBatch(SQLite::Database& db, const std::string& table, const std::vector<RecoveryHistoryRecord>& records) {
  SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
  SQLite::Statement insert(db, nformat("INSERT INTO %s ('id', 'file_size', 'status', 'full_path', 'recovery_time', "
                                       "'file_ext')VALUES(NULL, :file_size, :status, :full_path, :recovery_time, "
                                       ":file_ext)",
                                       table));
  for (const RecoveryHistoryRecord& record : records) {
    insert.reset();
    insert.bind(":file_size", record.file_size);
    insert.bind(":status", record.status);
    insert.bind(":full_path", WideToUtf8(record.full_path));
    insert.bind(":recovery_time", record.recovery_time);
    insert.bind(":file_ext", WideToUtf8(LowerCase(record.file_ext)));
    insert.exec();
  }
  transaction.commit();
}

}  // namespace

DatabaseAdpter::DatabaseAdpter(const std::string& utf8_path, DamageLog damage_log)
    : path_(utf8_path), damage_log_(damage_log ? std::move(damage_log) : DamageLog(LogDamage)) {
  if (path_.empty())
    return;
  std::lock_guard lock(db_lock_);
  OpenLocked();
}

void DatabaseAdpter::OpenLocked() {
  try {
    db_ = std::make_unique<SQLite::Database>(path_, kOpenFlags, kBusyTimeoutMs);
  } catch (const std::exception&) {
    db_.reset();
    return;
  }
  // Opening reads nothing; the version table is the first look inside.
  const int result = EnsureTable(VersionTableDef(), false);
  if (IsUnusable(result))
    ReplaceDamagedLocked(DamageReason(VersionTableDef().name, result));
}

bool DatabaseAdpter::IsUnusable(int ensure_result) const {
  return ensure_result == kTableVersionUnknown || (ensure_result < kTableCreated && IsDamage(last_failure_));
}

std::string DatabaseAdpter::DamageReason(const std::string& table, int ensure_result) const {
  if (ensure_result == kTableVersionUnknown)
    return "no version of " + table;
  return last_failure_ == kUnsupportedFormat ? "unsupported file format" : sqlite3_errstr(last_failure_);
}

void DatabaseAdpter::ReplaceDamagedLocked(const std::string& reason) {
  db_.reset();
  const std::string kept = vq::platform::move_aside(path_, ".damaged", {"-journal", "-wal", "-shm"});
  if (kept.empty()) {
    damage_log_(vq::text::wformat(u"history database %S is damaged (%S) and cannot be set aside", path_, reason));
    return;
  }
  damage_log_(
      vq::text::wformat(u"history database %S is damaged (%S); kept as %S, starting a fresh one", path_, reason, kept));
  try {
    db_ = std::make_unique<SQLite::Database>(path_, kOpenFlags, kBusyTimeoutMs);
  } catch (const std::exception&) {
    db_.reset();
    return;
  }
  if (EnsureTable(VersionTableDef(), false) < kTableCreated) {
    db_.reset();
    return;
  }
  for (const auto& table : ensured_) {
    const int result = EnsureTable(table->GetTableDef(), table->UseRowid());
    if (result >= kTableCreated)
      table->OnTableReady(result);
  }
}

bool DatabaseAdpter::ReplaceIfDamaged(const std::exception& failure) {
  std::lock_guard lock(db_lock_);
  Note(failure);
  if (!db_ || !IsDamage(last_failure_))
    return false;
  ReplaceDamagedLocked(failure.what());
  return db_ != nullptr;
}

void DatabaseAdpter::Note(const std::exception& failure) {
  const auto* sqlite = dynamic_cast<const SQLite::Exception*>(&failure);
  last_failure_ = sqlite ? (sqlite->getErrorCode() & 0xFF) : SQLITE_ERROR;
  // A schema format newer than SQLite knows (a byte of the header) is a
  // plain error to SQLite; only its message tells it from a bad statement.
  if (last_failure_ == SQLITE_ERROR && std::string_view(failure.what()) == "unsupported file format")
    last_failure_ = kUnsupportedFormat;
}

DatabaseAdpter::~DatabaseAdpter() {
  std::lock_guard lock(tables_lock_);
  for (const auto& table : tables_)
    table->owner_.store(nullptr);
  tables_.clear();
}

bool DatabaseAdpter::Exec(const std::string& sql) { return Exec(sql, nullptr); }

bool DatabaseAdpter::Exec(const std::string& sql, std::string* error) {
  std::lock_guard lock(db_lock_);
  if (!db_)
    return false;
  try {
    db_->exec(sql);
    return true;
  } catch (const std::exception& e) {
    Note(e);
    if (error)
      *error = e.what();
    return false;
  }
}

void DatabaseAdpter::CreateIndex(const std::string& table, const std::string& index, const std::string& columns) {
  if (!IsPlainIdentifier(table) || !IsPlainIdentifier(index))
    return;
  Exec(nformat("CREATE INDEX IF NOT EXISTS %s ON %s (%s)", index, table, columns));
}

bool DatabaseAdpter::IndexExists(const std::string& table, const std::string& index) {
  std::lock_guard lock(db_lock_);
  if (!db_)
    return false;
  try {
    SQLite::Statement query(*db_, "SELECT 1 FROM sqlite_master WHERE type='index' AND name=? and tbl_name=?");
    query.bind(1, index);
    query.bind(2, table);
    return query.executeStep();
  } catch (const std::exception& e) {
    Note(e);
    return false;
  }
}

bool DatabaseAdpter::SetTableVersion(const std::string& name, int version) {
  std::lock_guard lock(db_lock_);
  if (!db_)
    return false;
  try {
    SQLite::Statement insert(*db_, "INSERT OR REPLACE INTO TableVersion VALUES(?, ?)");
    insert.bind(1, name);
    insert.bind(2, version);
    insert.exec();
    return true;
  } catch (const std::exception& e) {
    Note(e);
    return false;
  }
}

bool DatabaseAdpter::CreateTableWithVersion(const std::string& name, const std::string& columns, int version,
                                            bool use_rowid) {
  std::lock_guard lock(db_lock_);
  if (!db_ || !IsPlainIdentifier(name))
    return false;
  try {
    // The table and its version row appear together or not at all.
    SQLite::Transaction transaction(*db_, SQLite::TransactionBehavior::IMMEDIATE);
    db_->exec(nformat("CREATE TABLE %s (%s)", name, columns) + (use_rowid ? "" : "WITHOUT ROWID"));
    if (!SetTableVersion(name, version))
      return false;
    transaction.commit();
    return true;
  } catch (const std::exception& e) {
    Note(e);
    return false;
  }
}

bool DatabaseAdpter::UpgradeTable(const std::string& name, int from_version, int to_version,
                                  const std::vector<VersionStep>& steps) {
  std::lock_guard lock(db_lock_);
  if (!db_ || !IsPlainIdentifier(name))
    return false;
  try {
    SQLite::Transaction transaction(*db_, SQLite::TransactionBehavior::IMMEDIATE);
    int next = from_version + 1;
    for (const VersionStep& step : steps) {
      if (next > to_version)
        break;
      if (step.version != next)
        continue;
      if (step.alter.empty())
        return false;
      db_->exec(nformat("ALTER TABLE %s %s", name, step.alter));
      if (!SetTableVersion(name, next))
        return false;
      ++next;
    }
    transaction.commit();
    return true;
  } catch (const std::exception& e) {
    Note(e);
    return false;
  }
}

bool DatabaseAdpter::StoredVersion(const std::string& name, int* version) {
  try {
    SQLite::Statement query(*db_, "SELECT ver FROM TableVersion where tname=?");
    query.bind(1, name);
    // Only an integer is a version: a text or a real one was never written
    // by a program.
    *version =
        query.executeStep() && query.getColumn(0).isInteger() ? query.getColumn(0).getInt() : kTableVersionUnknown;
    return true;
  } catch (const std::exception& e) {
    Note(e);
    return false;
  }
}

bool DatabaseAdpter::TableExists(const std::string& name, bool* exists) {
  try {
    *exists = db_->tableExists(name);
    return true;
  } catch (const std::exception& e) {
    Note(e);
    return false;
  }
}

int DatabaseAdpter::CreateFromSteps(const TableDef& def, bool use_rowid) {
  for (const VersionStep& step : def.steps) {
    if (step.version == def.version) {
      if (step.columns.empty())
        return kTableCreateFailed;
      return CreateTableWithVersion(def.name, step.columns, def.version, use_rowid) ? kTableCreated
                                                                                    : kTableCreateFailed;
    }
  }
  return kTableCreateFailed;
}

int DatabaseAdpter::EnsureTableOnce(const TableDef& def, bool use_rowid) {
  bool exists = false;
  if (!TableExists(def.name, &exists))
    return kTableCreateFailed;
  if (!exists) {
    const int created = CreateFromSteps(def, use_rowid);
    // Another copy of the program may have made it in the same instant.
    if (created == kTableCreated || !TableExists(def.name, &exists) || !exists)
      return created;
  }
  int stored = kTableVersionUnknown;
  if (!StoredVersion(def.name, &stored))
    return kTableCreateFailed;
  if (stored == kTableVersionUnknown)
    return kTableVersionUnknown;
  if (stored < def.version)
    return UpgradeTable(def.name, stored, def.version, def.steps) ? kTableUpgraded : kTableUpgradeFailed;
  return stored == def.version ? kTableCurrent : kTableNewerThanProgram;
}

int DatabaseAdpter::EnsureTable(const TableDef& def, bool use_rowid) {
  std::lock_guard lock(db_lock_);
  if (!db_ || def.name.empty())
    return kTableNoDatabase;
  int result = kTableCreateFailed;
  for (int attempt = 0; attempt < kBusyAttempts; ++attempt) {
    last_failure_ = SQLITE_OK;
    result = EnsureTableOnce(def, use_rowid);
    if (result >= kTableCreated || !IsBusy(last_failure_))
      break;
  }
  return result;
}

bool DatabaseAdpter::RegisterTable(const std::shared_ptr<DBTableBase>& table) {
  if (!table)
    return false;
  int result;
  {
    std::lock_guard lock(db_lock_);
    const TableDef def = table->GetTableDef();
    result = EnsureTable(def, table->UseRowid());
    if (db_ && IsUnusable(result)) {
      ReplaceDamagedLocked(DamageReason(def.name, result));
      result = EnsureTable(def, table->UseRowid());
    }
    if (result < kTableCreated)
      return false;
    ensured_.push_back(table);
  }
  table->owner_.store(this);
  {
    std::lock_guard lock(tables_lock_);
    tables_.push_back(table);
  }
  table->OnTableReady(result);
  return true;
}

void DatabaseAdpter::ForEachTable(const std::function<bool(DBTableBase*)>& visitor) {
  if (!visitor)
    return;
  std::lock_guard lock(tables_lock_);
  for (const auto& table : tables_) {
    if (!visitor(table.get()))
      return;
  }
}

std::string RecoveryDBAdpter::DatabasePath() {
  std::u16string folder = GetUserDataFolder(kHistoryFolderRelative);
  if (folder.empty())
    return {};
  std::string utf8 = vq::text::to_utf8(folder);
  if (!vq::platform::create_folders(utf8, 0700))
    return {};
  return vq::platform::join_path(utf8, "RecoveryHistory.db");
}

RecoveryDBAdpter::RecoveryDBAdpter(DamageLog damage_log) : DatabaseAdpter(DatabasePath(), std::move(damage_log)) {}

TableDef DBTableBase::GetTableDef() const {
  TableDef def{name_, Version(), {}};
  BuildVersionSteps(def.steps);
  return def;
}

void DBTableBase::CreateIndex(const std::string& index, const std::string& columns) {
  if (DatabaseAdpter* owner = Owner())
    owner->CreateIndex(name_, index, columns);
}

bool DBTableBase::IndexExists(const std::string& index) {
  DatabaseAdpter* owner = Owner();
  return owner && owner->IndexExists(name_, index);
}

void DBTRecoveryHistory::BuildVersionSteps(std::vector<VersionStep>& steps) const {
  steps.push_back({1,
                   " 'id' INTEGER PRIMARY KEY  AUTOINCREMENT, 'file_size' INT, 'status' INT, "
                   "'full_path' TEXT, 'recovery_time' INT, 'file_ext' TEXT ",
                   ""});
}

void DBTRecoveryHistory::OnTableReady(int /*result*/) {
  if (!Owner())
    return;
  const std::pair<const char*, const char*> indexes[] = {
      {"index_id", "id"}, {"index_time", "recovery_time"}, {"index_ext", "file_ext"}};
  for (const auto& [index, column] : indexes) {
    if (!IndexExists(index))
      CreateIndex(index, column);
  }
}

bool DBTRecoveryHistory::InsertHistoryRecords(const std::vector<RecoveryHistoryRecord>& records) {
  DatabaseAdpter* owner = Owner();
  if (!owner)
    return false;
  std::lock_guard lock(owner->DatabaseLock());
  // A second try only after a damaged file was replaced by a fresh one.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SQLite::Database* db = owner->Database();
    if (!db)
      return false;
    try {
      InsertBatch(*db, Name(), records);
      return true;
    } catch (const std::exception& e) {
      // The transaction's destructor has rolled the batch back.
      if (attempt > 0 || !owner->ReplaceIfDamaged(e))
        return false;
    }
  }
  return false;
}

int64_t DBTRecoveryHistory::GetLastHistoryId() {
  DatabaseAdpter* owner = Owner();
  if (!owner)
    return 0;
  std::lock_guard lock(owner->DatabaseLock());
  SQLite::Database* db = owner->Database();
  if (!db)
    return 0;
  try {
    SQLite::Statement query(*db, nformat("SELECT * FROM %s ORDER BY id DESC LIMIT 1;", Name()));
    return query.executeStep() ? query.getColumn(0).getInt64() : 0;
  } catch (const std::exception&) {
    return 0;
  }
}
