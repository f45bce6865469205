// Compound documents and ZIP packages told apart, on archives and documents
// built in code, with the arithmetic of their on-disk values at its limits.

#include "engine/deep/classify_container.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/core/le.h"
#include "engine/deep/compound_file.h"
#include "engine/deep/content_kind.h"
#include "engine/deep/identify_content.h"
#include "engine/deep/zip_package.h"

namespace kr {
namespace {

struct member {
  std::string name;
  std::string data;
  uint16_t flags = 0;
  uint32_t crc = 1;
  // Sizes as recorded; by default the data's length.
  int64_t compressed = -1;
  int64_t uncompressed = -1;
};

std::string le16(uint16_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string le32(uint32_t v) { return le16(static_cast<uint16_t>(v)) + le16(static_cast<uint16_t>(v >> 16)); }

uint32_t compressed_size(const member& m) {
  return static_cast<uint32_t>(m.compressed >= 0 ? m.compressed : static_cast<int64_t>(m.data.size()));
}
uint32_t uncompressed_size(const member& m) {
  return static_cast<uint32_t>(m.uncompressed >= 0 ? m.uncompressed : static_cast<int64_t>(m.data.size()));
}

std::string local_header(const member& m) {
  return "PK\x03\x04" + le16(20) + le16(m.flags) + le16(0) + le32(0) + le32(m.crc) + le32(compressed_size(m)) +
         le32(uncompressed_size(m)) + le16(static_cast<uint16_t>(m.name.size())) + le16(0) + m.name;
}

// An archive of the members; with a central directory and end record unless
// `local_only`.
std::string zip(const std::vector<member>& members, bool local_only = false) {
  std::string out, central;
  for (const member& m : members) {
    const uint32_t at = static_cast<uint32_t>(out.size());
    out += local_header(m) + m.data;
    central += "PK\x01\x02" + le16(20) + le16(20) + le16(m.flags) + le16(0) + le32(0) + le32(m.crc) +
               le32(compressed_size(m)) + le32(uncompressed_size(m)) + le16(static_cast<uint16_t>(m.name.size())) +
               le16(0) + le16(0) + le16(0) + le16(0) + le32(0) + le32(at) + m.name;
  }
  if (local_only)
    return out;
  const uint32_t directory = static_cast<uint32_t>(out.size());
  out += central;
  out += "PK\x05\x06" + le16(0) + le16(0) + le16(static_cast<uint16_t>(members.size())) +
         le16(static_cast<uint16_t>(members.size())) + le32(static_cast<uint32_t>(central.size())) + le32(directory) +
         le16(0);
  return out;
}

std::vector<uint8_t> at_least_a_sector(const std::string& bytes) {
  std::vector<uint8_t> b(bytes.begin(), bytes.end());
  if (b.size() < 512)
    b.resize(512, 0);
  return b;
}

struct zip_verdict {
  int32_t identified;  // classify_zip_package with pending bytes
  int32_t pending;
  int32_t refined;  // classify_zip_package without
};

zip_verdict classify(const std::string& archive) {
  std::vector<uint8_t> b = at_least_a_sector(archive);
  int32_t pending = 0;
  zip_verdict v{};
  v.identified = classify_zip_package(b.data(), b.size(), &pending);
  v.pending = pending;
  v.refined = classify_zip_package(b.data(), b.size(), nullptr);
  return v;
}

TEST(ZipPackage, Classification) {
  const std::string text = "application/vnd.oasis.opendocument.text";
  struct Case {
    const char* name;
    std::string archive;
    int32_t identified;
    int32_t pending;
    int32_t refined;
  };
  const Case cases[] = {
      {"content types, then a Word member", zip({{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", "<w/>"}}),
       kind_docx, 0, kind_docx},
      {"ordinary first member", zip({{"readme.txt", "hello"}, {"word/document.xml", "<w/>"}}), kind_zip, 0, kind_zip},
      {"epub mimetype", zip({{"mimetype", "application/epub+zip"}, {"OEBPS/", ""}}), kind_epub, 0, kind_epub},
      {"ODF text mimetype", zip({{"mimetype", text}, {"content.xml", "<x/>"}}), kind_zip, 0, kind_zip},
      {"empty mimetype", zip({{"mimetype", ""}, {"content.xml", "<x/>"}}), kind_odp, 0, kind_odp},
      {"mimetype in capitals", zip({{"mimetype", "APPLICATION/EPUB+ZIP"}}), kind_epub, 0, kind_epub},
      {"manifest folder, then the manifest", zip({{"META-INF/", ""}, {"META-INF/MANIFEST.MF", "M"}}), kind_jar, 0,
       kind_jar},
      {"member name in other case", zip({{"xl/", ""}, {"XL/WORKBOOK.XML", "<w/>"}}), kind_xlsx, 0, kind_xlsx},
      {"bin folder with a bin file", zip({{"x/bin/a.bin", "b"}}), kind_zip, 512, kind_zip},
      {"xmind content", zip({{"content.xml", "<xmap urn:xmind:xmap/>"}}), kind_xmind, 0, kind_xmind},
      {"xmind json", zip({{"content.json", "[{\"class\":\"org.xmind.sheet\"}]"}}), kind_xmind, 0, kind_xmind},
      {"streamed first member", zip({{"word/document.xml", "<w/>", 0x08, 0}}), kind_zip, 512, kind_docx},
      {"streamed, without a central directory", zip({{"word/", "", 0x08, 0}}, true), kind_zip, 512, kind_none},
      {"member past the buffer", zip({{"docProps/", "", 0, 1, 1000}}, true), kind_zip, 1000 - 512 + 39, kind_zip},
      {"compressed size at its limit", zip({{"docProps/", "", 0, 1, 0xFFFFFFFF}}, true), kind_zip, INT32_MAX, kind_zip},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zip_verdict v = classify(c.archive);
    EXPECT_EQ(v.identified, c.identified);
    EXPECT_EQ(v.pending, c.pending);
    EXPECT_EQ(package_result_kind(v.refined), package_result_kind(c.refined));
  }
}

TEST(ZipPackage, MemberNamesWholeAndWithoutCase) {
  EXPECT_EQ(classify_member_name("word/"), kind_docx);
  EXPECT_EQ(classify_member_name("WEB-INF/"), kind_war);
  EXPECT_EQ(classify_member_name("web-inf/"), kind_war);
  EXPECT_EQ(classify_member_name("AndroidManifest.xml"), kind_apk);
  EXPECT_EQ(classify_member_name("word/document.xml.bak"), kind_none);
  EXPECT_EQ(classify_member_name("word"), kind_none);
  EXPECT_EQ(classify_member_name(""), kind_none);
}

TEST(ZipPackage, CentralDirectoryAtItsLimits) {
  // A docx whose central directory names word/ first: the refinement finds it
  // there when the local walk did not.
  std::string archive = zip({{"docProps/", "", 0, 1, 2000}, {"word/", ""}});
  std::vector<uint8_t> b = at_least_a_sector(archive);
  // The first member claims 2000 bytes, so the local walk ends at once.
  EXPECT_EQ(classify_by_central_directory(b.data(), b.size()), kind_docx);
  EXPECT_EQ(classify_zip_package(b.data(), b.size(), nullptr), kind_docx);

  // End records whose directory is malformed: each walk ends, inside the
  // buffer, with a plain archive.
  std::string plain = zip({{"readme.txt", "hello"}});
  const uint32_t end = static_cast<uint32_t>(plain.rfind("PK\x05\x06"));
  struct Case {
    const char* name;
    uint32_t size;
    uint32_t position;
  };
  const Case cases[] = {
      {"directory said to start past the end record", 0xFFFFFFFF, 0xFFFFFF00},
      {"directory larger than the archive", 0xFFFFFFFF, 0},
      {"directory at the end record itself", 46, end},
      {"directory one byte before the end record", 46, end - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string patched = plain.substr(0, end + 12) + le32(c.size) + le32(c.position) + le16(0);
    std::vector<uint8_t> p = at_least_a_sector(patched);
    EXPECT_EQ(classify_by_central_directory(p.data(), p.size()), kind_zip);
  }
  std::vector<uint8_t> none(600, 'x');
  EXPECT_EQ(classify_by_central_directory(none.data(), none.size()), kind_none);
}

// A compound document of 512-byte sectors whose directory starts at sector
// `first` and holds `names` (128-byte entries, consecutive).
std::vector<uint8_t> compound(const std::vector<std::u16string>& names, uint32_t first = 1, int16_t version = 3,
                              int16_t shift = 9, uint32_t directory_sectors = 1, size_t sectors = 4) {
  std::vector<uint8_t> b(512 + 512 * sectors, 0);
  const uint8_t signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(std::begin(signature), std::end(signature), b.begin());
  store_le16(&b[26], static_cast<uint16_t>(version));
  store_le16(&b[30], static_cast<uint16_t>(shift));
  store_le32(&b[40], directory_sectors);
  store_le32(&b[48], first);
  size_t at = 512 + size_t{first} * 512;
  for (const std::u16string& name : names) {
    for (size_t i = 0; i < name.size() && at + 2 * i + 1 < b.size(); ++i)
      store_le16(&b[at + 2 * i], name[i]);
    at += 128;
  }
  return b;
}

int32_t probe_kind(const std::vector<uint8_t>& b) {
  compound_probe probe;
  classify_compound_file(b.data(), b.size(), &probe);
  return probe.kind;
}

TEST(CompoundFile, Classification) {
  struct Case {
    const char* name;
    std::vector<uint8_t> document;
    int32_t probe;
  };
  const Case cases[] = {
      {"word document", compound({u"Root Entry", u"WordDocument"}), kind_doc},
      {"workbook name with more characters", compound({u"Root Entry", u"Workbook2"}), kind_xls},
      {"names without case", compound({u"Root Entry", u"POWERPOINT DOCUMENT"}), kind_ppt},
      {"message", compound({u"Root Entry", u"__nameid_version1.0"}), kind_msg},
      {"unknown streams", compound({u"Root Entry", u"Contents"}), kind_compound},
      {"version 2", compound({u"Root Entry", u"WordDocument"}, 1, 2), kind_none},
      {"directory past the buffer", compound({}, 9), kind_none},
      {"directory in the last whole sector: its fourth entry",
       compound({u"Root Entry", u"a", u"b", u"Workbook"}, 3, 3, 9, 5), kind_xls},
      {"sector shift below 512 bytes", compound({u"WordDocument"}, 1, 3, 8), kind_none},
      {"sector shift too large to shift", compound({u"WordDocument"}, 1, 3, 64), kind_none},
      {"negative sector shift", compound({u"WordDocument"}, 1, 3, -3), kind_none},
      {"first sector at its limit", compound({u"WordDocument"}, 0xFFFFFFFF), kind_none},
      {"directory sector count at its limit", compound({u"Root Entry", u"WordDocument"}, 1, 3, 9, 0xFFFFFFFF),
       kind_doc},
      {"no directory sector count", compound({u"Root Entry", u"a", u"b", u"c", u"d", u"Workbook"}, 1, 3, 9, 0),
       kind_xls},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(probe_kind(c.document), c.probe);
    // Both callers report what the probe left: a compound document always.
    std::u16string extension;
    EXPECT_EQ(identify_content(c.document.data(), c.document.size(), nullptr, &extension),
              compound_result_kind(c.probe));
    EXPECT_EQ(classify_container(c.document.data(), c.document.size(), &extension), compound_result_kind(c.probe));
    EXPECT_EQ(extension, kind_extension(compound_result_kind(c.probe)));
  }
}

TEST(ClassifyContainer, OnlyTheTwoContainers) {
  std::u16string extension = u"kept";
  std::vector<uint8_t> png(512, 0);
  png[0] = 0x89;
  EXPECT_EQ(classify_container(png.data(), png.size(), &extension), kind_none);
  EXPECT_EQ(classify_container(nullptr, 512, &extension), kind_none);
  EXPECT_EQ(classify_container(png.data(), 0, &extension), kind_none);
  EXPECT_EQ(extension, u"kept");
  // On the refinement path a ZIP archive whose end record is not in the
  // buffer yet stays a plain archive.
  std::vector<uint8_t> cut = at_least_a_sector(zip({{"docProps/", "", 0, 1, 4000}}, true));
  EXPECT_EQ(classify_container(cut.data(), cut.size(), &extension), kind_zip);
  EXPECT_EQ(extension, u"zip");
}

}  // namespace
}  // namespace kr
