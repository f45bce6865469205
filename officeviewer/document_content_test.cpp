#include "officeviewer/document_content.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "officeviewer/office_test_support.h"

namespace vq::office::testing {
namespace {

constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFatSector = 0xFFFFFFFD;
constexpr uint8_t kStorage = 1, kStream = 2, kRoot = 5;

struct Entry {
  std::u16string name;
  uint8_t type;
  uint32_t left = kNone;
  uint32_t right = kNone;
  uint32_t child = kNone;
};

// How the file is laid out: sector 0 holds the FAT, the directory starts at
// `directory_sector`.
struct Layout {
  uint16_t shift = 9;
  uint32_t directory_sector = 1;
  uint32_t directory_next = kEndOfChain;  // the FAT's entry for the directory sector
  uint32_t fat_sectors = 1;               // as the header counts them
};

void put32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + i] = static_cast<char>(value >> (8 * i));
}
void put16(std::string& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<char>(value);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

// A compound file of two sectors after the header: the FAT, then one
// directory sector with `entries`.
std::string compound_file(const std::vector<Entry>& entries, const Layout& layout = {}) {
  const size_t sector = size_t{1} << layout.shift;
  std::string bytes(3 * sector, '\0');
  const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  bytes.replace(0, 8, signature, 8);
  put16(bytes, 0x18, 0x3E);
  put16(bytes, 0x1A, layout.shift == 12 ? 4 : 3);
  put16(bytes, 0x1C, 0xFFFE);
  put16(bytes, 0x1E, layout.shift);
  put16(bytes, 0x20, 6);
  put32(bytes, 0x2C, layout.fat_sectors);
  put32(bytes, 0x30, layout.directory_sector);
  put32(bytes, 0x3C, kEndOfChain);
  put32(bytes, 0x44, kEndOfChain);
  for (size_t i = 0; i < 109; ++i)
    put32(bytes, 0x4C + 4 * i, i == 0 ? 0 : kNone);
  const size_t fat = sector;  // sector 0
  for (size_t i = 0; i < sector / 4; ++i)
    put32(bytes, fat + 4 * i, kNone);
  put32(bytes, fat, kFatSector);
  put32(bytes, fat + 4, layout.directory_next);
  const size_t directory = 2 * sector;  // sector 1
  for (size_t i = 0; i < entries.size() && (i + 1) * 128 <= sector; ++i) {
    const Entry& e = entries[i];
    const size_t at = directory + 128 * i;
    for (size_t c = 0; c < e.name.size() && c < 31; ++c)
      put16(bytes, at + 2 * c, e.name[c]);
    put16(bytes, at + 0x40, static_cast<uint16_t>(2 * (e.name.size() + 1)));
    bytes[at + 0x42] = static_cast<char>(e.type);
    put32(bytes, at + 0x44, e.left);
    put32(bytes, at + 0x48, e.right);
    put32(bytes, at + 0x4C, e.child);
  }
  return bytes;
}

std::string with_stream(const std::u16string& name, const Layout& layout = {}) {
  return compound_file({{u"Root Entry", kRoot, kNone, kNone, 1}, {name, kStream}}, layout);
}

DocumentContent content_of(const std::string& bytes) {
  return document_content(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

TEST(DocumentContent, ACompoundFileCountsOnlyWithAnOfficeStreamInItsRoot) {
  struct Case {
    const char* name;
    std::string bytes;
    DocumentContent content;
  };
  std::string shift_30 = with_stream(u"WordDocument");
  put16(shift_30, 0x1E, 30);
  const Case cases[] = {
      {"Word", with_stream(u"WordDocument"), DocumentContent::compound_document},
      {"Excel", with_stream(u"Workbook"), DocumentContent::compound_document},
      {"Excel 5", with_stream(u"Book"), DocumentContent::compound_document},
      {"PowerPoint", with_stream(u"PowerPoint Document"), DocumentContent::compound_document},
      {"names ignore case", with_stream(u"WORKBOOK"), DocumentContent::compound_document},
      {"4096-byte sectors", with_stream(u"WordDocument", {.shift = 12}), DocumentContent::compound_document},
      {"the stream found among siblings",
       compound_file({{u"Root Entry", kRoot, kNone, kNone, 1},
                      {u"\x05SummaryInformation", kStream, kNone, 2},
                      {u"1Table", kStream, 3},
                      {u"WordDocument", kStream}}),
       DocumentContent::compound_document},
      {"another application's stream", with_stream(u"Contents"), DocumentContent::other},
      {"a name that only starts alike", with_stream(u"WordDocumentX"), DocumentContent::other},
      {"the stream inside a storage, not the root",
       compound_file({{u"Root Entry", kRoot, kNone, kNone, 1},
                      {u"ObjectPool", kStorage, kNone, kNone, 2},
                      {u"WordDocument", kStream}}),
       DocumentContent::other},
      {"a storage of the stream's name",
       compound_file({{u"Root Entry", kRoot, kNone, kNone, 1}, {u"Workbook", kStorage}}), DocumentContent::other},
      {"a first entry that is not the root", compound_file({{u"WordDocument", kStream}}), DocumentContent::other},
      {"siblings in a cycle",
       compound_file({{u"Root Entry", kRoot, kNone, kNone, 1}, {u"A", kStream, 2, 1}, {u"B", kStream, 1, 2}}),
       DocumentContent::other},
      {"a directory chain that loops", with_stream(u"Contents", {.directory_next = 1}), DocumentContent::other},
      {"a directory chain that loops, with the stream", with_stream(u"WordDocument", {.directory_next = 1}),
       DocumentContent::compound_document},
      {"a directory chain that leaves the file", with_stream(u"WordDocument", {.directory_next = 7}),
       DocumentContent::other},
      {"a directory beyond the file", with_stream(u"WordDocument", {.directory_sector = 99}), DocumentContent::other},
      {"no FAT sector counted", with_stream(u"WordDocument", {.fat_sectors = 0}), DocumentContent::compound_document},
      {"a FAT count past the file", with_stream(u"WordDocument", {.fat_sectors = 0x7FFFFFFF}),
       DocumentContent::compound_document},
      {"a sector size of 2^30", shift_30, DocumentContent::other},
      {"only the signature", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), DocumentContent::other},
      {"the header cut short", with_stream(u"WordDocument").substr(0, 511), DocumentContent::other},
      {"the directory cut short", with_stream(u"WordDocument").substr(0, 1100), DocumentContent::other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(content_of(c.bytes), c.content);
  }
}

TEST(DocumentContent, ZipArchivesPassAndAnythingElseIsNoDocument) {
  struct Case {
    const char* name;
    std::string bytes;
    DocumentContent content;
  };
  const Case cases[] = {
      {"a ZIP local header", std::string("PK\x03\x04", 4) + std::string(100, 'x'), DocumentContent::zip_package},
      {"an empty ZIP archive", std::string("PK\x05\x06", 4) + std::string(18, '\0'), DocumentContent::other},
      {"nothing", "", DocumentContent::other},
      {"zeros", std::string(4096, '\0'), DocumentContent::other},
      {"text", "{\\rtf1 Hello}", DocumentContent::other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(content_of(c.bytes), c.content);
  }
}

TEST(DocumentContent, TheFixturesAreDocuments) {
  struct Case {
    const char* name;
    DocumentContent content;
  };
  const Case cases[] = {
      {"heading.doc", DocumentContent::compound_document},
      {"heading.xls", DocumentContent::compound_document},
      {"heading.ppt", DocumentContent::compound_document},
      {"heading.docx", DocumentContent::zip_package},
      {"heading.xlsx", DocumentContent::zip_package},
      {"heading.pptx", DocumentContent::zip_package},
      {"heading.fodt", DocumentContent::other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(file_document_content(office_fixture(c.name)), c.content);
  }
  EXPECT_EQ(file_document_content(office_fixture("missing.doc")), DocumentContent::other);
}

}  // namespace
}  // namespace vq::office::testing
