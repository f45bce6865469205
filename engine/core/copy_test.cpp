// Moving item data: chunking, sinks, destinations and the run-based copies.

#include "engine/core/copy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "engine/testing/fake_host.h"
#include "engine/testing/fixtures.h"
#include "engine/testing/test_volume.h"
#include "platform/compiler/container_warnings.h"
#include "platform/text/utf.h"

namespace kr {
namespace {

struct Recorder {
  std::vector<uint32_t> pieces;
  std::string bytes;
  int refuse_at = -1;  // refuse the n-th piece
};

bool recording_sink(const uint8_t* data, uint32_t count, void* context, int reserved, int* error) {
  auto* r = static_cast<Recorder*>(context);
  EXPECT_EQ(reserved, 4);
  if (r->refuse_at == static_cast<int>(r->pieces.size())) {
    if (error)
      *error = EIO;
    return false;
  }
  r->pieces.push_back(count);
  if (data)
    r->bytes.append(reinterpret_cast<const char*>(data), count);
  else
    r->bytes.append(count, '\0');  // a hole
  return true;
}

std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i)
    s[i] = static_cast<char>('a' + i % 23);
  return s;
}

int open_image(const std::string& bytes) {
  return open(testing::write_temp_file("img.bin", bytes).c_str(), O_RDONLY | O_CLOEXEC);
}

TEST(CopyRange, ChunksAreWholeSectorsAndDeliverExactlyTheLength) {
  struct Case {
    const char* name;
    uint64_t length;
    std::vector<uint32_t> pieces;
  } cases[] = {
      {"short length reads one sector", 100, {100}},
      {"rounded last chunk", 5000, {4096, 904}},
      {"exact multiple", 8192, {4096, 4096}},
  };
  std::string image = pattern(64 * 1024);
  int fd = open_image(image);
  std::vector<uint8_t> buffer(4096);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder r;
    uint64_t done = copy_range(fd, buffer.data(), 1024, c.length, 4096, recording_sink, &r, nullptr, nullptr, 512);
    EXPECT_EQ(done, c.length);
    EXPECT_EQ(r.pieces, c.pieces);
    EXPECT_EQ(r.bytes, image.substr(1024, c.length));
  }
  close(fd);
}

TEST(CopyRange, StopsOnEndOfDeviceRefusalAndCancellation) {
  std::string image = pattern(6000);
  int fd = open_image(image);
  std::vector<uint8_t> buffer(4096);
  Recorder past_end;
  int error = 0;
  EXPECT_EQ(copy_range(fd, buffer.data(), 0, 9000, 4096, recording_sink, &past_end, nullptr, &error, 512), 6000u);
  EXPECT_EQ(error, EIO);
  Recorder refusing;
  refusing.refuse_at = 1;
  // A refused piece is not counted as delivered.
  EXPECT_EQ(copy_range(fd, buffer.data(), 0, 6000, 4096, recording_sink, &refusing, nullptr, nullptr, 512), 4096u);
  testing::TestController stop;
  stop.cancel_after_polls = 1;
  Recorder cancelled;
  EXPECT_EQ(copy_range(fd, buffer.data(), 0, 6000, 4096, recording_sink, &cancelled, &stop, nullptr, 512), 4096u);
  EXPECT_EQ(copy_range(fd, nullptr, 0, 10, 4096, recording_sink, &cancelled, nullptr, nullptr, 512), 0u);
  close(fd);
}

TEST(Sinks, BufferGrowsAndDescriptorSinkFailsOnAFullDisk) {
  write_buffer_info buffer(4);
  ASSERT_NE(buffer.data, nullptr);
  const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_TRUE(buffer.append(bytes, 4));
  EXPECT_TRUE(buffer.append(bytes + 4, 2));
  EXPECT_EQ(buffer.used, 6u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data.get()), 6), std::string("\1\2\3\4\5\6", 6));
  write_buffer_info empty(0);
  EXPECT_EQ(empty.data, nullptr);
  EXPECT_TRUE(append_sink(bytes, 3, &empty, 4, nullptr));
  EXPECT_FALSE(append_sink(bytes, 3, nullptr, 4, nullptr));
  // A hole appends zeros to memory.
  EXPECT_TRUE(append_sink(nullptr, 2, &empty, 4, nullptr));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(empty.data.get()), empty.used), std::string("\1\2\3\0\0", 5));

  int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  int error = 0;
  EXPECT_FALSE(descriptor_sink(bytes, 6, &full, 4, &error));
  EXPECT_EQ(error, ENOSPC);
  close(full);
}

// A large item read into memory a few bytes at a time (a journal of many
// megabytes comes in chunks, holes among them): every byte arrives in
// order, and the storage moves a few times as it grows, never once per
// piece, which would copy the whole buffer again for every chunk.
TEST(Sinks, ABufferFilledInManySmallPiecesKeepsEveryByteAndRarelyMoves) {
  constexpr size_t kTotal = 64 * 1024;
  std::string expected = pattern(kTotal);
  struct Case {
    const char* name;
    uint64_t initial;  // the storage made up front
    size_t piece;
    size_t most_moves;
  } cases[] = {
      {"from nothing", 0, 7, 20},
      {"from a few bytes", 5, 13, 20},
      {"sized up front", kTotal, 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_buffer_info buffer(c.initial);
    std::string want = expected;
    size_t moves = 0;
    const uint8_t* storage = buffer.data.get();
    for (size_t at = 0, n = 0; at < kTotal; at += c.piece, ++n) {
      const size_t count = std::min(c.piece, kTotal - at);
      // Every fifth piece a hole.
      const bool hole = n % 5 == 4;
      if (hole)
        want.replace(at, count, count, '\0');
      const auto* bytes = reinterpret_cast<const uint8_t*>(expected.data() + at);
      ASSERT_TRUE(append_sink(hole ? nullptr : bytes, static_cast<uint32_t>(count), &buffer, 4, nullptr));
      if (buffer.data.get() != storage && storage != nullptr)
        ++moves;
      storage = buffer.data.get();
    }
    ASSERT_EQ(buffer.used, kTotal);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data.get()), buffer.used), want);
    EXPECT_LE(moves, c.most_moves);
    EXPECT_GE(buffer.capacity, buffer.used);
  }
}

// An existing file, and a link standing where the recovered file goes, are
// both an existing destination: nothing is written through the link.
TEST(Destination, IsCreatedExclusivelyAndAnExistingFileIsLeftAlone) {
  testing::FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  const std::string dir = testing::temp_dir() + "/exclusive";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  { std::ofstream(dir + "/existing.txt") << "keep me"; }
  ASSERT_EQ(symlink("existing.txt", (dir + "/to_file").c_str()), 0);
  ASSERT_EQ(symlink("new.txt", (dir + "/dangling").c_str()), 0);
  int error = 0;
  for (const char* name : {"existing.txt", "to_file", "dangling"}) {
    SCOPED_TRACE(name);
    host.clear();
    const std::string path = dir + "/" + name;
    std::u16string wpath(path.begin(), path.end());
    EXPECT_FALSE(destination_file(wpath.c_str(), &error).valid());
    EXPECT_EQ(error, EEXIST);
    EXPECT_EQ(host.host_errors(), std::vector<int>{host_error_destination_exists});
  }
  std::stringstream content;
  content << std::ifstream(dir + "/existing.txt").rdbuf();
  EXPECT_EQ(content.str(), "keep me");
  struct stat st {};
  EXPECT_NE(lstat((dir + "/new.txt").c_str(), &st), 0);
  const std::string missing = dir + "/existing.txt.d/x";
  EXPECT_FALSE(destination_file(std::u16string(missing.begin(), missing.end()).c_str(), &error).valid());
  EXPECT_EQ(error, ENOENT);
}

TEST(Destination, APathThroughTheHostsFolderDescriptorIsCreated) {
  testing::FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  const std::string dir = testing::temp_dir() + "/held";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  struct stat st {};
  // A host that holds the folder hands over a path through its descriptor.
  int folder = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  const std::string through = "/proc/self/fd/" + std::to_string(folder) + "/fresh.bin";
  std::u16string wthrough(through.begin(), through.end());
  int error = 0;
  {
    destination_file file(wthrough.c_str(), &error);
    EXPECT_TRUE(file.valid());
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(file.finish(true, &error));
  }
  close(folder);
  ASSERT_EQ(lstat((dir + "/fresh.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Only a destination that holds the whole item keeps its name: what a
// failed one wrote goes to the first free partial name, and one that wrote
// nothing, or was never finished, goes.
TEST(Destination, OnlyAWholeItemKeepsItsName) {
  const std::string dir = testing::temp_dir() + "/finished";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  { std::ofstream(dir + "/taken.partial") << "an earlier one"; }
  struct Case {
    const char* name;
    std::string bytes;
    int finish;           // -1: never finished, else whether the item is whole
    const char* kept_as;  // "" when nothing stays
  };
  const Case cases[] = {
      {"whole", "all", 1, "whole"},
      {"failed", "part", 0, "failed.partial"},
      {"taken", "part", 0, "taken.partial-2"},
      {"failed before a byte", "", 0, ""},
      {"never finished", "part", -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/" + c.name;
    int error = 0;
    {
      destination_file file(std::u16string(path.begin(), path.end()).c_str(), &error);
      ASSERT_TRUE(file.valid());
      ASSERT_EQ(write(file.fd(), c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
      if (c.finish >= 0) {
        EXPECT_EQ(file.finish(c.finish == 1, &error), c.finish == 1);
      }
    }
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(c.name) && name != "taken.partial")
        names.insert(name);
    }
    EXPECT_EQ(names, *c.kept_as ? std::set<std::string>{c.kept_as} : std::set<std::string>{});
    if (*c.kept_as) {
      std::stringstream kept;
      kept << std::ifstream(dir + "/" + c.kept_as).rdbuf();
      EXPECT_EQ(kept.str(), c.bytes);
    }
  }
}

// A 64 KiB volume of 4 KiB clusters starting 8 KiB into the image.
struct VolumeFixture {
  std::string image = pattern(80 * 1024);
  int fd = open_image(image);
  testing::TestVolume volume{fd, 8192, 4096, 512, 64 * 1024};
  ~VolumeFixture() { close(fd); }
  std::string cluster_bytes(uint64_t cluster, uint64_t length) { return image.substr(8192 + cluster * 4096, length); }
};

TEST(CopyRuns, FollowsRunsClipsAndStaysInsideTheVolume) {
  VolumeFixture f;
  struct Case {
    const char* name;
    std::vector<run> runs;
    uint64_t size;
    bool clip;
    uint64_t delivered;
  } cases[] = {
      {"two runs, last shortened", {{1, 1}, {3, 2}}, 5000, false, 5000},
      {"last run longer than the run", {{1, 1}, {3, 1}}, 9000, false, 9000},
      {"middle run clipped for deleted items", {{1, 2}, {5, 1}}, 5000, true, 5000},
      {"middle run clipped for live items too", {{1, 2}, {5, 1}}, 5000, false, 5000},
      {"run leaving the volume refused", {{1, 1}, {15, 2}}, 12288, false, 4096},
      {"run beyond the volume refused", {{400, 1}}, 100, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder r;
    int error = 0;
    uint64_t done = f.volume.copy_runs(f.fd, &c.runs, c.size, recording_sink, &r, nullptr, &error, c.clip);
    EXPECT_EQ(done, c.delivered);
    if (done == c.size)
      EXPECT_EQ(error, 0);
    else
      EXPECT_NE(error, 0);
  }
  std::vector<run> runs{{1, 2}, {5, 1}};
  for (bool clip : {true, false}) {
    Recorder clipped;
    EXPECT_EQ(f.volume.copy_runs(f.fd, &runs, 5000, recording_sink, &clipped, nullptr, nullptr, clip), 5000u);
    EXPECT_EQ(clipped.bytes, f.cluster_bytes(1, 5000));  // the middle run gave everything, no more
  }
}

TEST(CopyRuns, RecoveryWritesTheWholeItemOrFails) {
  testing::FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  VolumeFixture f;
  auto file = testing::plain_file(u"a.bin", 5000);
  file->runs = {{1, 1}, {3, 1}};
  std::string dest = testing::temp_dir() + "/a.bin";
  std::u16string wdest(dest.begin(), dest.end());
  int error = 0;
  ASSERT_TRUE(recover_to_file(f.volume, *file, wdest.c_str(), &error));
  std::stringstream got;
  got << std::ifstream(dest, std::ios::binary).rdbuf();
  EXPECT_EQ(got.str(), f.cluster_bytes(1, 4096) + f.cluster_bytes(3, 904));
  file->runs = {{1, 1}, {99, 1}};
  std::u16string bad = wdest + u"2";
  EXPECT_FALSE(recover_to_file(f.volume, *file, bad.c_str(), &error));
  EXPECT_NE(error, 0);
  EXPECT_NE(access((dest + "2").c_str(), F_OK), 0) << "no file of the item's name";
  std::stringstream partial;
  partial << std::ifstream(dest + "2.partial", std::ios::binary).rdbuf();
  EXPECT_EQ(partial.str(), f.cluster_bytes(1, 4096)) << "what was delivered, under the partial name";
}

TEST(CopyRuns, ItemsOfTheDeepScanGoToItsDriver) {
  // Without a deep scan there is no driver: such an item is refused before
  // any destination is made, whatever the volume's file system.
  testing::FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  VolumeFixture f;
  auto found = testing::plain_file(u"found.bin", 100);
  found->runs = {{1, 1}};
  found->origin = 4;
  std::string dest = testing::temp_dir() + "/found.bin";
  std::u16string wdest(dest.begin(), dest.end());
  int error = -1;
  EXPECT_FALSE(f.volume.recover_file(found, wdest.c_str(), &error));
  EXPECT_EQ(error, 0);
  EXPECT_NE(access(dest.c_str(), F_OK), 0);
  EXPECT_FALSE(f.volume.recover_file(nullptr, wdest.c_str(), &error));
  found->origin = 0;
  EXPECT_TRUE(f.volume.recover_file(found, wdest.c_str(), nullptr));
}

TEST(ItemQueries, ExtentsNeverPromiseMoreThanTheSize) {
  VolumeFixture f;
  struct Case {
    const char* name;
    std::vector<run> runs;
    uint64_t size;
    std::string json;
  } cases[] = {
      {"one byte", {{1, 1}}, 1, "[{\"o\":12288, \"l\":1}]"},
      {"two runs", {{1, 1}, {2, 1}}, 5000, "[{\"o\":12288, \"l\":4096},{\"o\":16384, \"l\":904}]"},
      {"middle run clipped", {{1, 4}, {9, 1}}, 5000, "[{\"o\":12288, \"l\":5000}]"},
      {"empty", {{1, 1}}, 0, "[]"},
      {"no runs", {}, 10, "[]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = testing::plain_file(u"x", c.size);
    file->runs = c.runs;
    std::string out;
    f.volume.extents_json(file, &out);
    EXPECT_EQ(out, c.json);
  }
}

TEST(ItemQueries, FullPathFromTheTreeOrARestoredPrefix) {
  VolumeFixture f;
  auto root = testing::plain_folder(u"C:");
  auto a = testing::plain_folder(u"A");
  auto b = testing::plain_folder(u"B");
  testing::link(root, a);
  testing::link(a, b);
  auto file = testing::plain_file(u"report.docx");
  testing::link(b, file);
  char16_t buf[64];
  ASSERT_EQ(f.volume.full_path(file.get(), buf, 64), 19);
  EXPECT_EQ(std::u16string(buf), u"C:\\A\\B\\report.docx");
  buf[0] = u'#';
  EXPECT_EQ(f.volume.full_path(file.get(), buf, 18), 19);  // too small: nothing written
  EXPECT_EQ(buf[0], u'#');
  f.volume.register_item(a->identity(), std::make_shared<std::u16string>(u"D:\\old"));
  ASSERT_EQ(f.volume.full_path(file.get(), buf, 64), 21);
  EXPECT_EQ(std::u16string(buf), u"D:\\old\\B\\report.docx");
  f.volume.register_item(file->identity(), std::make_shared<std::u16string>(u"E:\\x.txt"));
  ASSERT_EQ(f.volume.full_path(file.get(), buf, 64), 9);
  EXPECT_EQ(std::u16string(buf), u"E:\\x.txt");
  auto orphan_parent = std::make_shared<testing::PlainFolder>();  // no name
  auto orphan = testing::plain_file(u"o");
  testing::link(orphan_parent, orphan);
  EXPECT_EQ(f.volume.full_path(orphan.get(), buf, 64), 0);

  // Forty levels: deeper than the builder gathers on its stack.
  auto top = testing::plain_folder(u"C:");
  std::shared_ptr<tagFolderInfo> at = top;
  std::u16string expected = u"C:";
  for (int level = 0; level < 40; ++level) {
    // GCC 12 at -O3 sees std::string's copy pass a bound its own size check rules out.
    VQ_CONTAINER_WARNINGS_OFF
    auto next = testing::plain_folder(u"d" + vq::text::widen_ascii(std::to_string(level)));
    VQ_CONTAINER_WARNINGS_ON
    testing::link(at, next);
    expected += u"\\" + *next->name;
    at = next;
  }
  auto leaf = testing::plain_file(u"leaf");
  testing::link(at, leaf);
  expected += u"\\leaf";
  std::u16string deep(512, u'#');
  ASSERT_EQ(f.volume.full_path(leaf.get(), deep.data(), 512), static_cast<int>(expected.size() + 1));
  EXPECT_EQ(std::u16string(deep.c_str()), expected);
}

}  // namespace
}  // namespace kr
