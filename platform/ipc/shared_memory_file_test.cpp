#include "platform/ipc/shared_memory_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/folders/scoped_temp_folder_test_support.h"

namespace vq::platform {
namespace {

class SharedMemoryFileTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("XDG_RUNTIME_DIR", temp_.path().c_str(), 1); }
  void TearDown() override { unsetenv("XDG_RUNTIME_DIR"); }
  ScopedTempFolder temp_;
  std::string folder_ = temp_ / "vaultiq/shm";
};

TEST_F(SharedMemoryFileTest, AReaderSeesTheCreatorsBytesInAPrivateFile) {
  SharedMemoryFile writer = SharedMemoryFile::create(u"VaultiqMainThumbRenderIpcFM", 5);
  ASSERT_TRUE(writer.valid()) << writer.error();
  auto* view = static_cast<char*>(writer.map());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(writer.map(), view);  // mapped once
  std::memcpy(view, "hello", 5);

  const std::string path = folder_ + "/VaultiqMainThumbRenderIpcFM";
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 5);

  SharedMemoryFile reader = SharedMemoryFile::open(u"VaultiqMainThumbRenderIpcFM", 1024);
  ASSERT_TRUE(reader.valid()) << reader.error();
  EXPECT_EQ(reader.size(), 5u);
  EXPECT_EQ(std::string(static_cast<char*>(reader.map()), 5), "hello");
}

TEST_F(SharedMemoryFileTest, SizesOutsideTheBoundsAreRefused) {
  struct Case {
    const char* name;
    uint32_t create_size;
    uint32_t reader_bound;
    bool created;
    bool opened;
  };
  const Case cases[] = {
      {"empty block", 0, 16, false, false},
      {"larger than any block", SharedMemoryFile::kMaxSize + 1, SharedMemoryFile::kMaxSize + 1, false, false},
      {"larger than the reader takes", 17, 16, true, false},
      {"exactly the reader's bound", 16, 16, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SharedMemoryFile block = SharedMemoryFile::create(u"bounds", c.create_size);
    EXPECT_EQ(block.valid(), c.created);
    SharedMemoryFile reader = SharedMemoryFile::open(u"bounds", c.reader_bound);
    EXPECT_EQ(reader.valid(), c.opened);
    if (!c.opened) {
      EXPECT_EQ(reader.map(), nullptr);
    }
  }
}

TEST_F(SharedMemoryFileTest, NamesStayInsideTheFolder) {
  for (const char16_t* name : {u"../../escape", u"a/b", u"Local\\name", u".hidden", u"..", u"名前"}) {
    SCOPED_TRACE(std::filesystem::path(std::u16string(name)).string());
    SharedMemoryFile block = SharedMemoryFile::create(name, 8);
    ASSERT_TRUE(block.valid()) << block.error();
    const std::string path = SharedMemoryFile::path_for(name);
    EXPECT_EQ(std::filesystem::path(path).parent_path().string(), folder_);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(SharedMemoryFile::open(name, 8).valid());
  }
  EXPECT_FALSE(std::filesystem::exists(temp_ / "escape"));
  EXPECT_EQ(SharedMemoryFile::path_for(u""), "");
  EXPECT_EQ(SharedMemoryFile::path_for(std::u16string(200, u'/')), "");  // too long once encoded
}

TEST_F(SharedMemoryFileTest, ANewBlockNeverShrinksAnOpenedOne) {
  SharedMemoryFile first = SharedMemoryFile::create(u"request", 4096);
  ASSERT_TRUE(first.valid());
  std::memset(first.map(), 'a', 4096);
  SharedMemoryFile reader = SharedMemoryFile::open(u"request", 8192);
  ASSERT_TRUE(reader.valid());
  auto* old_view = static_cast<char*>(reader.map());

  SharedMemoryFile second = SharedMemoryFile::create(u"request", 3);
  ASSERT_TRUE(second.valid());
  std::memcpy(second.map(), "new", 3);
  // The earlier reader keeps every byte it mapped; a new reader gets the new block.
  EXPECT_EQ(old_view[4095], 'a');
  SharedMemoryFile again = SharedMemoryFile::open(u"request", 8192);
  ASSERT_TRUE(again.valid());
  EXPECT_EQ(again.size(), 3u);

  // The older creator leaves the newer block's name alone; the newer one removes it.
  first = SharedMemoryFile();
  EXPECT_TRUE(SharedMemoryFile::open(u"request", 8192).valid());
  second = SharedMemoryFile();
  EXPECT_FALSE(SharedMemoryFile::open(u"request", 8192).valid());
}

TEST_F(SharedMemoryFileTest, ALinkInPlaceOfABlockIsNotFollowed) {
  SharedMemoryFile made = SharedMemoryFile::create(u"x", 1);  // makes the folder
  const std::string target = temp_ / "elsewhere";
  { std::ofstream(target) << "secret"; }
  ASSERT_EQ(symlink(target.c_str(), (folder_ + "/link").c_str()), 0);
  EXPECT_FALSE(SharedMemoryFile::open(u"link", 64).valid());
}

}  // namespace
}  // namespace vq::platform
