#include "engine/core/recycle_bin.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/core/le.h"
#include "engine/testing/fake_host.h"
#include "engine/testing/test_volume.h"

namespace kr {
namespace {

TEST(SplitPath, KeepsInnerEmptyPiecesAndDropsATrailingOne) {
  struct Case {
    const char* name;
    std::u16string path;
    std::deque<std::u16string> pieces;
  } cases[] = {
      {"doubled and trailing", u"C:\\a\\\\b\\", {u"C:", u"a", u"", u"b"}},
      {"forward slashes", u"C:/x/y.txt", {u"C:", u"x", u"y.txt"}},
      {"leading separator", u"\\a", {u"", u"a"}},
      {"drive alone", u"C:", {u"C:"}},
      {"empty", u"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::deque<std::u16string> out;
    split_path(c.path, &out);
    EXPECT_EQ(out, c.pieces);
  }
}

// "$I" bytes: layout 1 puts the path at 24, layout 2 a length at 24 and the
// path at 28.
std::string info_file(int layout, uint64_t size, const std::u16string& path, uint32_t length_field = 0) {
  std::string bytes(24, '\0');
  bytes[0] = static_cast<char>(layout);
  store_le64(&bytes[8], size);
  if (layout == 2) {
    bytes.resize(28);
    store_le32(&bytes[24], length_field ? length_field : static_cast<uint32_t>(path.size() + 1));
  }
  for (char16_t c : path) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  bytes += std::string(2, '\0');
  return bytes;
}

TEST(RecycleInfo, FormerPathsOfBothLayouts) {
  struct Case {
    const char* name;
    std::string bytes;
    bool newer_first;
    std::u16string path;
  } cases[] = {
      {"layout 2", info_file(2, 10, u"C:\\A\\B\\r.docx"), true, u"C:\\A\\B\\r.docx"},
      {"layout 2 read as layout 1 is refused", info_file(2, 10, u"C:\\A\\r.docx"), false, u""},
      {"layout 1 on any system", info_file(1, 10, u"D:\\x.txt"), true, u"D:\\x.txt"},
      {"size not below the volume", info_file(1, 1 << 20, u"D:\\x.txt"), true, u""},
      {"no drive letter", info_file(1, 10, u"1:\\x.txt"), true, u""},
      {"too short", info_file(1, 10, u"").substr(0, 29), true, u""},
      {"length field bounds the path", info_file(2, 10, u"C:\\abcdef", 5), true, u"C:\\ab"},
      {"unterminated path stops at the end", info_file(1, 10, u"C:\\abc").substr(0, 24 + 8), true, u"C:\\a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
    EXPECT_EQ(parse_recycle_info(bytes, c.bytes.size(), 1 << 20, c.newer_first), c.path);
  }
}

// A volume whose recycle folder holds "$R" items with their "$I" files, read
// from an image through the test volume's clusters.
class RecycleBin : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(host.initialize(), 1);
    std::string image(64 * 1024, '\0');
    std::string i1 = info_file(2, 5, u"C:\\Docs\\Old\\report.docx");
    std::string i2 = info_file(1, 5, u"C:\\Docs\\photos");
    image.replace(4096, i1.size(), i1);
    image.replace(8192, i2.size(), i2);
    fd = open(testing::write_temp_file("bin.img", image).c_str(), O_RDONLY | O_CLOEXEC);
    volume = std::make_unique<testing::TestVolume>(fd, 0, 4096, 512, image.size());
    root = testing::plain_folder(u"C:");
    docs = testing::plain_folder(u"Docs");
    testing::link(root, docs);
    auto bin = testing::plain_folder(u"$Recycle.Bin");
    testing::link(root, bin);
    recycled = testing::plain_file(u"$RAB12CD.docx", 5);
    testing::link(bin, recycled);
    auto info = testing::plain_file(u"$IAB12CD.docx", i1.size());
    info->runs = {{1, 1}};
    testing::link(bin, info);
    folder = testing::plain_folder(u"$R9Z");
    testing::link(bin, folder);
    testing::link(folder, testing::plain_file(u"a.jpg", 3));
    auto folder_info = testing::plain_file(u"$I9Z", i2.size());
    folder_info->runs = {{2, 1}};
    testing::link(bin, folder_info);
  }
  void TearDown() override { close(fd); }

  testing::FakeHost host;
  int fd = -1;
  std::unique_ptr<testing::TestVolume> volume;
  std::shared_ptr<testing::PlainFolder> root, docs, folder;
  std::shared_ptr<testing::PlainFile> recycled;
};

TEST_F(RecycleBin, ARecycleScanOnlyRenamesAndRemembersPaths) {
  restore_recycle_bin(volume.get(), true, root);
  EXPECT_EQ(*recycled->name, u"report.docx");
  EXPECT_EQ(*folder->name, u"photos");
  auto updates = host.records_with(data_update_file);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].name, u"report.docx");
  EXPECT_EQ(host.records_with(data_update_folder).size(), 1u);
  EXPECT_TRUE(host.records_with(data_insert_file).empty());
  char16_t buf[64];
  ASSERT_GT(volume->full_path(recycled.get(), buf, 64), 0);
  EXPECT_EQ(std::u16string(buf), u"C:\\Docs\\Old\\report.docx");
  EXPECT_EQ(root->folders.size(), 2u);  // nothing created outside the bin
}

TEST_F(RecycleBin, AWholeVolumeScanShowsCopiesAtTheFormerPlaces) {
  restore_recycle_bin(volume.get(), false, root);
  // "Docs" exists and is reported again; the file's clone arrives with it as
  // parent context, the folder's subtree under "Docs".
  bool docs_again = false;
  for (auto& r : host.records)
    docs_again |= r.operation == data_insert_folder && r.name == u"Docs" && r.status == directory_status_deleted;
  EXPECT_TRUE(docs_again);
  auto inserted = host.records_with(data_insert_file);
  bool clone_seen = false, subtree_file_seen = false;
  for (auto& r : inserted) {
    clone_seen |= r.name == u"report.docx" && r.status == directory_status_deleted;
    subtree_file_seen |= r.name == u"a.jpg";
  }
  EXPECT_TRUE(clone_seen);
  EXPECT_TRUE(subtree_file_seen);
  // The bin holds the recycled file under both names now.
  auto bin = root->folders.begin()->second;
  EXPECT_EQ(bin->files.count(std::make_shared<std::u16string>(u"report.docx")), 2u);  // item and clone
}

}  // namespace
}  // namespace kr
