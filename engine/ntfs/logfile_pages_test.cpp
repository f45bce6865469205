// The page walk of the journal: which page size it takes, which pages and
// records it accepts, how it repairs pages and assembles spanning records,
// and that lying sizes and offsets never take it outside the data.

#include "engine/ntfs/logfile_pages.h"

#include <gtest/gtest.h>

#include "engine/ntfs/logfile_builder_test_support.h"
#include "engine/testing/fake_host.h"

namespace kr::ntfs::testing {
namespace {

std::vector<bytes> walk(bytes& data, controllerimpl* controller = nullptr) {
  std::vector<bytes> out;
  walk_log_pages(data, controller, [&](std::span<const uint8_t> r) { out.emplace_back(r.begin(), r.end()); });
  return out;
}

std::vector<uint64_t> lsns(const std::vector<bytes>& records) {
  std::vector<uint64_t> out;
  for (const bytes& r : records)
    out.push_back(load_le64(r.data()));
  return out;
}

bytes record(uint64_t lsn, size_t redo_bytes = 8) {
  return log_record_bytes({.lsn = lsn, .redo = bytes(redo_bytes, 0xAB)});
}

TEST(LogPages, TheRestartPageWithTheGreaterLsnGivesThePageSize) {
  struct Case {
    const char* name;
    uint64_t first_lsn, second_lsn;
    uint16_t first_area;
    uint32_t expected;
  };
  const Case cases[] = {
      {"first is newer", 200, 100, 0x30, 512},
      {"second is newer", 100, 200, 0x30, 4096},
      {"equal: the second", 150, 150, 0x30, 4096},
      {"first area outside its page counts as 0", 200, 100, 4092, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JournalBuilder j;
    j.restart(0, c.first_lsn, 512, c.first_area).restart(1, c.second_lsn, 4096);
    EXPECT_EQ(journal_page_size(j.data()), c.expected);
  }
}

TEST(LogPages, PageSizesArePowersOfTwoFrom512BytesTo64KiB) {
  struct Case {
    const char* name;
    uint32_t size;
    bool walked;
  };
  const Case cases[] = {
      {"0", 0, false},        {"256", 256, false},   {"512", 512, true},        {"4096", 4096, true},
      {"65536", 65536, true}, {"3000", 3000, false}, {"131072", 131072, false}, {"2^31", 0x80000000u, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log pages themselves are 4 KiB; only the size the restart page
    // claims changes.
    JournalBuilder j;
    j.restart(1, 100, c.size);
    j.page({{record(100)}});
    EXPECT_EQ(journal_page_size(j.data()), c.walked ? c.size : 0u);
    if (!c.walked) {
      EXPECT_TRUE(walk(j.data()).empty());
    }
  }
  for (uint32_t size : {512u, 65536u}) {
    SCOPED_TRACE(size);
    JournalBuilder j(size);
    j.page({{record(100), record(101)}});
    EXPECT_EQ(lsns(walk(j.data())), (std::vector<uint64_t>{100, 101}));
  }
}

TEST(LogPages, JournalsWithoutBothRestartPagesOrWholePagesAreNotWalked) {
  JournalBuilder j;
  j.page({{record(100)}});
  bytes short_of_restart(j.data().begin(), j.data().begin() + 8191);
  EXPECT_EQ(journal_page_size(short_of_restart), 0u);
  EXPECT_TRUE(walk(short_of_restart).empty());
  bytes cut_page(j.data().begin(), j.data().end() - 1);
  EXPECT_TRUE(walk(cut_page).empty());
  bytes no_magic = j.data();
  no_magic[j.page_offset(0)] = 'X';
  EXPECT_TRUE(walk(no_magic).empty());
}

TEST(LogPages, UpdateSequencesAreRepairedInEveryStrideOfThePage) {
  // An 8 KiB page: strides past 4 KiB are repaired too.
  JournalBuilder j(8192);
  bytes big = log_record_bytes({.lsn = 300, .redo = bytes(7000, 0x5A)});
  j.page({{big}});
  std::vector<bytes> found = walk(j.data());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], big);
}

TEST(LogPages, AnUpdateSequenceOutsideItsPageIsNotApplied) {
  struct Case {
    const char* name;
    uint16_t usa_offset;
    uint16_t usa_count;
    bool repaired;
  };
  const Case cases[] = {
      {"as written", 0x28, 9, true},
      {"array at the page's end", 4094, 9, false},
      {"array past the page", 0xFFF0, 9, false},
      {"more entries than strides", 0x28, 40, true},
      {"no entry after the sequence number", 0x28, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JournalBuilder j;
    j.page({{log_record_bytes({.lsn = 300, .redo = bytes(1200, 0x5A)})}});
    // The page was protected with its array at 0x28; the header now lies.
    store_le16(&j.data()[j.page_offset(0) + 4], c.usa_offset);
    store_le16(&j.data()[j.page_offset(0) + 6], c.usa_count);
    std::vector<bytes> found = walk(j.data());
    ASSERT_EQ(found.size(), 1u);
    // The stride ending at 0x3FE of the page lies inside the record.
    const size_t word = 0x3FE - kLogPageDataOffset;
    EXPECT_EQ(found[0][word] == 0x5A, c.repaired);
  }
}

TEST(LogPages, RecordsAreTakenOnlyInsideTheLsnWindowOfTheirPage) {
  // Last LSN 1000 and last end LSN 1200: LSNs from 1080 to 1200.
  struct Case {
    const char* name;
    uint64_t lsn, previous;
    bool taken;
  };
  const Case cases[] = {
      {"below the window", 1079, 0, false},
      {"lowest", 1080, 0, true},
      {"highest", 1200, 0, true},
      {"above the window", 1201, 0, false},
      {"previous too old", 1100, 1000, false},
      {"previous inside", 1100, 1090, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JournalBuilder j;
    j.page({.records = {log_record_bytes({.lsn = c.lsn, .previous = c.previous, .redo = bytes(8, 0)})},
            .last_lsn = 1000,
            .last_end_lsn = 1200});
    EXPECT_EQ(walk(j.data()).size(), c.taken ? 1u : 0u);
  }
}

TEST(LogPages, ARecordSpanningThreePagesIsAssembledWhole) {
  JournalBuilder j;
  bytes before = record(500);
  bytes spanning = log_record_bytes({.lsn = 501, .previous = 500, .redo = bytes(6000, 0x11), .undo = bytes(900, 0x22)});
  j.spanning({before}, spanning);
  j.page({{record(502)}});
  std::vector<bytes> found = walk(j.data());
  ASSERT_EQ(lsns(found), (std::vector<uint64_t>{500, 501, 502}));
  bytes expected = spanning;
  store_le16(&expected[0x28], kLogRecordContinues);
  EXPECT_EQ(found[1], expected);
  EXPECT_GT(j.data().size(), j.page_offset(2));  // the record did need three pages
}

TEST(LogPages, LyingRecordsAreDroppedAndTheWalkGoesOn) {
  struct Case {
    const char* name;
    void (*build)(JournalBuilder&);
  };
  const Case cases[] = {
      {"spanning record over 32 KiB",
       [](JournalBuilder& j) { j.spanning({}, log_record_bytes({.lsn = 600, .redo = bytes(kLargestLogRecord, 1)})); }},
      {"spanning record starting past the next-record offset",
       [](JournalBuilder& j) {
         bytes r = log_record_bytes({.lsn = 600, .redo = bytes(100, 1), .flags = kLogRecordContinues});
         j.page({.records = {record(599), r}, .next_record = kLogPageDataOffset});
       }},
      {"record running past its page",
       [](JournalBuilder& j) {
         bytes r = log_record_bytes({.lsn = 600, .redo = bytes(100, 1)});
         store_le32(&r[0x18], 0x10000);
         j.page({{r}});
       }},
      {"client length of 4 GiB",
       [](JournalBuilder& j) {
         bytes r = log_record_bytes({.lsn = 600, .redo = bytes(100, 1), .flags = kLogRecordContinues});
         store_le32(&r[0x18], 0xFFFFFFFF);
         j.page({{r}});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JournalBuilder j;
    c.build(j);
    j.page({{record(700)}});
    std::vector<uint64_t> found = lsns(walk(j.data()));
    EXPECT_EQ(std::count(found.begin(), found.end(), 600), 0);
    EXPECT_EQ(found.back(), 700u);
  }
}

TEST(LogPages, ImplausibleRecordTypesAreToleratedOncePerPage) {
  struct Case {
    const char* name;
    uint32_t type;
    std::vector<uint64_t> expected;
  };
  const Case cases[] = {
      {"type 0", 0, {101}},
      {"type above 0x25", 0x26, {101}},
      {"type 0x25", 0x25, {100, 101}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JournalBuilder j;
    bytes odd = log_record_bytes({.lsn = 100, .redo = bytes(8, 0), .type = c.type});
    bytes next = record(101);
    // The next-record offset names the record after the odd one.
    j.page({.records = {odd, next}, .next_record = static_cast<int64_t>(kLogPageDataOffset + odd.size())});
    EXPECT_EQ(lsns(walk(j.data())), c.expected);
  }
}

TEST(LogPages, AStopEndsTheWalk) {
  JournalBuilder j;
  j.page({{record(100)}});
  j.page({{record(101)}});
  kr::testing::TestController stopped;
  stopped.cancelled = true;
  EXPECT_TRUE(walk(j.data(), &stopped).empty());
  kr::testing::TestController late;
  // Polled once per page while collecting (4 KiB steps from 16 KiB to the
  // end: two pages), then before each page.
  late.cancel_after_polls = 3;
  EXPECT_EQ(lsns(walk(j.data(), &late)), (std::vector<uint64_t>{100}));
}

}  // namespace
}  // namespace kr::ntfs::testing
