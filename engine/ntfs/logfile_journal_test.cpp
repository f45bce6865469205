// The journal analysis on hand-built journals: which log records become
// deleted versions, where their data is looked for, which folder version
// each is linked under, and what the tree is handed.

#include "engine/ntfs/logfile_journal.h"

#include <gtest/gtest.h>

#include <random>

#include "engine/ntfs/file_record.h"
#include "engine/ntfs/logfile_builder_test_support.h"
#include "engine/ntfs/record_builder_test_support.h"
#include "engine/testing/fake_host.h"
#include "platform/text/utf.h"

namespace kr::ntfs::testing {
namespace {

using kr::testing::FakeHost;

// Answers the journal's question from a table, counting the questions.
class TableReader : public ntfs_file_data {
 public:
  bool record_data_runs(int, const tagNtfsFileInfoEx& version, std::vector<run>* runs, uint64_t* size,
                        controllerimpl*) override {
    asked.push_back(version.ntfs().own);
    auto it = table.find(version.ntfs().own);
    if (it == table.end())
      return false;
    *runs = it->second.first;
    *size = it->second.second;
    return true;
  }
  std::map<uint64_t, std::pair<std::vector<run>, uint64_t>> table;
  std::vector<uint64_t> asked;
};

// A chain of one deletion: the entry leaves its folder's index.
LogRecord deleted_entry(uint64_t lsn, const IndexEntry& e, bool chain_start = true,
                        uint16_t op = log_delete_index_entry_allocation) {
  LogRecord r{.lsn = lsn, .previous = chain_start ? 0 : lsn - 1};
  r.redo_op = op;
  r.undo_op = op == log_delete_index_entry_allocation ? log_add_index_entry_allocation : log_add_index_entry_root;
  r.undo = index_entry_bytes(e);
  return r;
}

LogRecord end_of_transaction(uint64_t lsn) {
  return {.lsn = lsn, .previous = lsn - 1, .redo_op = log_forget_transaction, .undo_op = log_compensation};
}

// A FILE-record image of a record being freed (undo of the release).
LogRecord released_image(uint64_t lsn, uint64_t own, const std::u16string& name, uint64_t size,
                         const std::vector<uint8_t>& runs) {
  RecordBuilder b(own, 0);
  b.standard_information(132223104000000000ull).file_name(40, name).nonresident(kData, runs, size, 0, 0);
  LogRecord r{.lsn = lsn, .previous = 0};
  r.redo_op = log_noop;
  r.undo_op = log_deallocate_file_record;
  r.undo = b.bytes();
  return r;
}

class Journal : public ::testing::Test {
 protected:
  void SetUp() override {
    host.initialize();
    root = register_root(collector);
    io.geometry.cluster_bytes = 4096;
    io.geometry.total_clusters = 100000;
    io.geometry.volume_bytes = uint64_t{100000} * 4096;
  }

  // Every record in one log page of a journal, analysed.
  void analyse(const std::vector<LogRecord>& records) {
    JournalBuilder j(4096, 1000);
    JournalBuilder::Page page;
    for (const LogRecord& r : records)
      page.records.push_back(log_record_bytes(r));
    // The LSN window of a page reaches a tenth below its last LSN.
    page.last_lsn = 1000;
    j.page(page);
    journal.analyse(j.data(), &collector, io, &reader);
  }

  const kr::testing::Record* reported(int operation, const std::u16string& name) const {
    for (const auto& r : host.records)
      if (r.operation == operation && r.name == name)
        return &r;
    return nullptr;
  }

  const tagNtfsFileInfoEx* file(const std::u16string& name) const {
    auto* r = reported(data_insert_file, name);
    return r ? static_cast<tagNtfsFileInfoEx*>(static_cast<tagFileInfo*>(r->context)) : nullptr;
  }

  FakeHost host;
  std::shared_ptr<ntfs_root_folder> root;
  file_node_info collector{true};
  volume_io io;
  TableReader reader;
  logfile_journal journal{0, nullptr};
};

TEST_F(Journal, ADeletedEntryBecomesADeletedFileInItsFolder) {
  analyse({deleted_entry(950, {.own = 64, .parent = 5, .name = u"report.txt", .size = 5000})});
  const tagNtfsFileInfoEx* f = file(u"report.txt");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->deleted, 1);
  EXPECT_EQ(f->size, 5000u);
  EXPECT_EQ(f->ntfs().own, 64u);
  EXPECT_TRUE(f->ntfs().from_journal);
  EXPECT_EQ(f->parent.lock(), root);
}

TEST_F(Journal, EntriesThatAreNotUsableAreSkipped) {
  struct Case {
    const char* name;
    IndexEntry entry;
    bool kept;
  };
  const Case cases[] = {
      {"long name", {.own = 64, .name = u"Long name.txt"}, true},
      {"DOS name only", {.own = 65, .name = u"LONGNA~1.TXT", .name_space = 2}, false},
      {"hidden and system", {.own = 66, .name = u"hs.sys", .flags = 0x06}, false},
      {"hidden only", {.own = 67, .name = u"h.txt", .flags = 0x02}, true},
      {"system record number", {.own = 34, .name = u"system.txt"}, false},
      {"no name", {.own = 68, .name = u""}, false},
  };
  std::vector<LogRecord> records;
  uint64_t lsn = 950;
  for (const Case& c : cases)
    records.push_back(deleted_entry(lsn++, c.entry));
  analyse(records);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(reported(data_insert_file, c.entry.name) != nullptr, c.kept);
  }
}

TEST_F(Journal, AnEndOfTransactionDropsTheChainState) {
  analyse({deleted_entry(950, {.own = 64, .name = u"first.txt"}), end_of_transaction(951),
           deleted_entry(952, {.own = 65, .name = u"orphan.txt"}, false),
           deleted_entry(953, {.own = 66, .name = u"next.txt"}, true)});
  EXPECT_NE(reported(data_insert_file, u"first.txt"), nullptr);
  EXPECT_EQ(reported(data_insert_file, u"orphan.txt"), nullptr);
  EXPECT_NE(reported(data_insert_file, u"next.txt"), nullptr);
}

TEST_F(Journal, DeletedFilesGoUnderTheFolderVersionDeletedAfterThem) {
  // Folder 40 lived in the root twice: deleted at 950 and, reused, at 980.
  const IndexEntry folder{.own = 40, .parent = 5, .name = u"projects", .flags = kDirectoryFlag | 0x20};
  IndexEntry reused = folder;
  reused.name = u"projects2";
  analyse({deleted_entry(930, {.own = 64, .parent = 40, .name = u"early.txt"}), deleted_entry(950, folder),
           deleted_entry(960, {.own = 65, .parent = 40, .name = u"late.txt"}), deleted_entry(980, reused)});
  auto* early = file(u"early.txt");
  auto* late = file(u"late.txt");
  ASSERT_NE(early, nullptr);
  ASSERT_NE(late, nullptr);
  auto first = early->parent.lock();
  auto second = late->parent.lock();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(*first->name, u"projects");
  EXPECT_EQ(*second->name, u"projects2");
  EXPECT_EQ(first->parent.lock(), root);
  // Each folder version is reported once, before what lies in it.
  EXPECT_NE(reported(data_insert_folder, u"projects"), nullptr);
  EXPECT_NE(reported(data_insert_folder, u"projects2"), nullptr);
  EXPECT_EQ(host.records_with(data_insert_folder).size(), 2u);
}

TEST_F(Journal, WhereDataIsLookedForDependsOnSize) {
  reader.table[70] = {{{900, 4}}, 16000};
  analyse({
      // Small files kept their data in their record: no search.
      deleted_entry(930, {.own = 64, .name = u"small.txt", .size = 500}),
      // A larger one takes the runs of the image recorded before its deletion.
      released_image(935, 65, u"large.bin", 5000, join({encode_run(2, 700)})),
      deleted_entry(940, {.own = 65, .name = u"large.bin", .size = 5000}),
      // Without an image, its record is asked.
      deleted_entry(945, {.own = 70, .name = u"asked.bin", .size = 16000}),
      // A record that no longer holds it answers nothing: no data.
      deleted_entry(950, {.own = 71, .name = u"reused.bin", .size = 8000}),
      // The cut lies at 950 bytes: one byte less is small.
      deleted_entry(955, {.own = 72, .name = u"949 bytes.txt", .size = 949}),
      deleted_entry(960, {.own = 73, .name = u"950 bytes.bin", .size = 950}),
  });
  EXPECT_EQ(reader.asked, (std::vector<uint64_t>{70, 71, 73}));
  struct Case {
    std::u16string name;
    std::vector<std::pair<uint64_t, uint64_t>> runs;
  };
  const Case cases[] = {
      {u"small.txt", {}},  {u"large.bin", {{700, 2}}}, {u"asked.bin", {{900, 4}}},
      {u"reused.bin", {}}, {u"949 bytes.txt", {}},     {u"950 bytes.bin", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vq::text::to_utf8(c.name));
    auto* f = file(c.name);
    ASSERT_NE(f, nullptr);
    std::vector<std::pair<uint64_t, uint64_t>> runs;
    for (const run& r : f->runs)
      runs.emplace_back(r.start, r.count);
    EXPECT_EQ(runs, c.runs);
  }
}

TEST_F(Journal, FolderVersionsWithoutAKnownParentShowAfterTheTreeAsPathLost) {
  const IndexEntry lost{.own = 41, .parent = 300, .name = u"lost folder", .flags = kDirectoryFlag};
  analyse({deleted_entry(930, {.own = 64, .parent = 41, .name = u"inside.txt"}), deleted_entry(950, lost)});
  EXPECT_EQ(reported(data_insert_folder, u"lost folder"), nullptr);
  EXPECT_EQ(reported(data_insert_file, u"inside.txt"), nullptr);
  journal.emit_all_folder_versions(collector, true);
  auto* folder = reported(data_insert_folder, u"lost folder");
  auto* inside = reported(data_insert_file, u"inside.txt");
  ASSERT_NE(folder, nullptr);
  ASSERT_NE(inside, nullptr);
  EXPECT_EQ(folder->status, directory_status_path_lost);
  EXPECT_EQ(inside->status, directory_status_path_lost);
}

TEST(JournalFolderScan, LostFolderVersionsAreNeverShown) {
  FakeHost host;
  host.initialize();
  file_node_info collector(false);
  TableReader reader;
  logfile_journal journal(0, nullptr);
  JournalBuilder j(4096, 1000);
  j.page({.records = {log_record_bytes(
              deleted_entry(950, {.own = 41, .parent = 300, .name = u"lost folder", .flags = kDirectoryFlag}))},
          .last_lsn = 1000});
  journal.analyse(j.data(), &collector, {}, &reader);
  journal.emit_all_folder_versions(collector, true);
  EXPECT_TRUE(host.records_with(data_insert_folder).empty());
}

TEST_F(Journal, RecordsWhoseAreasLeaveThemAreDropped) {
  LogRecord lying = deleted_entry(950, {.own = 64, .name = u"lying.txt"});
  bytes record = log_record_bytes(lying);
  store_le16(&record[0x30 + 0x08], 0xFFF0);  // undo offset
  JournalBuilder j(4096, 1000);
  j.page({.records = {record, log_record_bytes(deleted_entry(951, {.own = 65, .name = u"honest.txt"}))},
          .last_lsn = 1000});
  journal.analyse(j.data(), &collector, io, &reader);
  EXPECT_EQ(reported(data_insert_file, u"lying.txt"), nullptr);
  EXPECT_NE(reported(data_insert_file, u"honest.txt"), nullptr);
}

// Journals with random bytes changed anywhere in their log pages: whatever
// the sizes, offsets and counts then say, the analysis stays inside its
// buffers (the sanitizer build checks) and hands over only what it read.
TEST(JournalMutations, DamagedJournalsAreReadWithinTheirBytes) {
  JournalBuilder j(4096, 1000);
  const IndexEntry folder{.own = 40, .parent = 5, .name = u"projects", .flags = kDirectoryFlag};
  j.page({.records = {log_record_bytes(released_image(930, 64, u"a.bin", 5000, join({encode_run(2, 700)}))),
                      log_record_bytes(deleted_entry(940, {.own = 64, .parent = 40, .name = u"a.bin", .size = 5000})),
                      log_record_bytes({.lsn = 945,
                                        .redo_op = log_clear_bits_in_bitmap,
                                        .undo_op = log_set_bits_in_bitmap,
                                        .redo = bytes(16, 1)}),
                      log_record_bytes(deleted_entry(950, folder))},
          .last_lsn = 1000});
  // A long redo area makes the record with the image span three pages.
  LogRecord spanning = released_image(990, 65, u"b.bin", 9000, join({encode_run(3, 800)}));
  spanning.redo = bytes(8000, 0xEE);
  j.spanning({}, log_record_bytes(spanning));
  const bytes original = j.data();
  std::mt19937 random(16);
  for (int round = 0; round < 1000; ++round) {
    SCOPED_TRACE(round);
    bytes data = original;
    // Round 0 is the journal as built: it must show what the others damage.
    const int changes = round == 0 ? 0 : 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < changes; ++i) {
      const size_t at = random() % data.size();
      data[at] = static_cast<uint8_t>(random());
    }
    FakeHost host;
    host.initialize();
    file_node_info collector(true);
    register_root(collector);
    TableReader reader;
    logfile_journal journal(0, nullptr);
    volume_io io;
    io.geometry.cluster_bytes = 4096;
    io.geometry.total_clusters = 100000;
    io.geometry.volume_bytes = uint64_t{100000} * 4096;
    journal.analyse(data, &collector, io, &reader);
    journal.emit_all_folder_versions(collector, true);
    if (round == 0) {
      EXPECT_EQ(host.records_with(data_insert_folder).size(), 1u);
      ASSERT_EQ(host.records_with(data_insert_file).size(), 1u);
      EXPECT_EQ(journal.files().at(65).content.size(), 1u);  // assembled from three pages
    }
  }
}

TEST(JournalRecord, ARecordHoldsAVersionWhileItIsFreeAndStillNamesIt) {
  tagNtfsFileInfoEx version;
  version.ntfs().own = 64;
  version.ntfs().parent_record = 40;
  version.ntfs().sequence = 7;
  auto record = [](uint16_t flags, const std::u16string& name, uint64_t parent, uint8_t name_space = 1) {
    RecordBuilder b(64, flags);
    b.standard_information(132223104000000000ull);
    if (!name.empty())
      b.file_name(parent, name, name_space);
    return b;
  };
  auto with_sequence = [](std::vector<uint8_t> bytes, uint16_t sequence) {
    store_le16(&bytes[0x10], sequence);
    return bytes;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> record;
    bool holds;
  };
  const Case cases[] = {
      {"free, same name and folder", record(0, u"report.txt", 40).bytes(), true},
      {"in use again", record(kRecordInUse, u"report.txt", 40).bytes(), false},
      {"free, another name", record(0, u"other.txt", 40).bytes(), false},
      {"free, same name in another folder", record(0, u"report.txt", 41).bytes(), false},
      {"free, only a DOS name", record(0, u"REPORT~1.TXT", 40, 2).bytes(), false},
      {"nameless, same sequence", with_sequence(record(0, u"", 0).bytes(), 7), true},
      {"nameless, sequence moved on once", with_sequence(record(0, u"", 0).bytes(), 8), true},
      {"nameless, sequence moved on twice", with_sequence(record(0, u"", 0).bytes(), 9), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = c.record;
    fixup_result fixups = apply_fixups(bytes);
    EXPECT_EQ(record_holds_version(bytes, fixups.intact, version, u"report.txt"), c.holds);
  }
}

}  // namespace
}  // namespace kr::ntfs::testing
