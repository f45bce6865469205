#include "userpipe/pipe_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace roro_vov_ozo {
namespace {

std::string Frame(std::string_view payload) {
  const std::vector<char> frame = BuildPipeFrame(payload);
  return std::string(frame.begin(), frame.end());
}

std::string Header(uint32_t magic, uint32_t length) {
  PipeFrameHeader header{};
  header.magic.set(magic);
  header.length.set(length);
  header.reserved[1].set(0xDEADBEEF);  // readers ignore the reserved words
  return std::string(reinterpret_cast<const char*>(&header), sizeof header);
}

std::vector<std::string> Pieces(const std::string& bytes, size_t size) {
  std::vector<std::string> pieces;
  for (size_t at = 0; at < bytes.size(); at += size)
    pieces.push_back(bytes.substr(at, size));
  return pieces;
}

TEST(PipeFrame, HeaderBytes) {
  const std::string frame = Frame("{}");
  ASSERT_EQ(frame.size(), 22u);
  EXPECT_EQ(frame.substr(0, 4), "PIPM");
  EXPECT_EQ(frame.substr(4, 4), std::string("\x02\0\0\0", 4));
  EXPECT_EQ(frame.substr(8, 12), std::string(12, '\0'));
  EXPECT_EQ(frame.substr(20), "{}");
  EXPECT_EQ(Frame("").size(), 20u) << "an empty payload is a bare header";
  EXPECT_TRUE(BuildPipeFrame(std::string(kMaxPipePayload + 1, 'x')).empty());
}

TEST(PipeFrame, ReaderReassemblesWhateverTheReadsHold) {
  const std::string two = Frame("{\"a\":1}") + Frame("{\"b\":2}");
  struct Case {
    const char* name;
    std::vector<std::string> reads;
    std::vector<std::string> delivered;
    size_t pending;
  };
  const Case cases[] = {
      {"one frame", {Frame("hello")}, {"hello"}, 0},
      {"split inside the payload", {Frame("hello").substr(0, 23), Frame("hello").substr(23)}, {"hello"}, 0},
      {"split inside the header", {Frame("hi").substr(0, 7), Frame("hi").substr(7)}, {"hi"}, 0},
      {"byte by byte", {}, {"xy"}, 0},
      {"two frames in one read", {two}, {"{\"a\":1}", "{\"b\":2}"}, 0},
      {"a frame and a half", {Frame("one") + Frame("two").substr(0, 10)}, {"one"}, 10},
      {"empty payload", {Frame(""), Frame("z")}, {"", "z"}, 0},
      {"payload of the largest length", {Header(kPipeFrameMagic, kMaxPipePayload)}, {}, 20},
      {"a frame larger than a read, in small reads",
       Pieces(Frame(std::string(200 * 1024, 'L')), 4096),
       {std::string(200 * 1024, 'L')},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> reads = c.reads;
    if (reads.empty())
      for (char ch : Frame("xy"))
        reads.emplace_back(1, ch);
    PipeFrameReader reader;
    std::vector<std::string> delivered;
    for (const std::string& read : reads)
      ASSERT_EQ(reader.Append(read, [&](std::string p) { delivered.push_back(std::move(p)); }),
                PipeFrameReader::Status::ok);
    EXPECT_EQ(delivered, c.delivered);
    EXPECT_EQ(reader.PendingBytes(), c.pending);
  }
}

TEST(PipeFrame, BadFramesDeliverNothingAndStayBad) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"wrong magic", Header(0x4D504951, 2) + "{}"},
      {"magic in the wrong byte order", Header(0x5049504D, 0)},
      {"declared length past the cap", Header(kPipeFrameMagic, kMaxPipePayload + 1)},
      {"declared length that wraps", Header(kPipeFrameMagic, 0xFFFFFFF0)},
      {"a good frame then a bad one in the same read", Frame("ok") + Header(1, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PipeFrameReader reader;
    std::vector<std::string> delivered;
    auto deliver = [&](std::string p) { delivered.push_back(std::move(p)); };
    EXPECT_EQ(reader.Append(c.bytes, deliver), PipeFrameReader::Status::bad_frame);
    EXPECT_EQ(reader.PendingBytes(), 0u) << "the pending bytes are abandoned";
    EXPECT_EQ(reader.Append(Frame("later"), deliver), PipeFrameReader::Status::bad_frame);
    EXPECT_TRUE(delivered.empty() || delivered == std::vector<std::string>{"ok"});
  }
}

TEST(PipeFrame, ReaderHoldsWhatItsFrameNeedsAndGivesItBack) {
  PipeFrameReader reader;
  std::vector<std::string> delivered;
  auto deliver = [&](std::string p) { delivered.push_back(std::move(p)); };
  EXPECT_EQ(reader.HeldBytes(), 0u) << "nothing before the first read";
  EXPECT_EQ(reader.ReadRoom().size(), kPipeReadChunk) << "between frames a read asks for one chunk";
  EXPECT_EQ(reader.HeldBytes(), kPipeReadChunk);

  const std::string big(3 * 1024 * 1024, 'b');
  const std::string frame = Frame(big);
  ASSERT_EQ(reader.Append(std::span<const char>(frame.data(), 1000), deliver), PipeFrameReader::Status::ok);
  std::span<char> room = reader.ReadRoom();
  EXPECT_EQ(reader.HeldBytes(), kPipeReadChunk) << "a header announcing megabytes costs nothing until they come";
  // A frame trickling in keeps its buffer while the buffer has room: no
  // allocation for every read.
  const char* const start = room.data() - 1000;
  for (size_t at = 1000; at < 1100; ++at) {
    room = reader.ReadRoom();
    ASSERT_EQ(room.data(), start + at);
    room[0] = frame[at];
    ASSERT_EQ(reader.Commit(1, deliver), PipeFrameReader::Status::ok);
  }
  // The rest in reads as large as the room: the buffer follows what came,
  // never twice more, never past the frame.
  size_t at = 1100;
  while (at < frame.size()) {
    room = reader.ReadRoom();
    ASSERT_FALSE(room.empty());
    const size_t count = std::min(room.size(), frame.size() - at);
    std::copy_n(frame.begin() + static_cast<std::ptrdiff_t>(at), count, room.begin());
    at += count;
    if (at < frame.size()) {
      EXPECT_LE(reader.HeldBytes(), std::max(kPipeReadChunk, 2 * (at - count))) << at;
      EXPECT_LE(reader.HeldBytes(), frame.size()) << at;
    }
    ASSERT_EQ(reader.Commit(count, deliver), PipeFrameReader::Status::ok);
  }
  const std::string next = Frame("{}");
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_TRUE(delivered[0] == big);
  EXPECT_LE(reader.HeldBytes(), kPipeReadChunk) << "the frame's memory went with it";

  // A large frame, then the next one's header alone: one chunk again.
  ASSERT_EQ(reader.Append(frame + Header(kPipeFrameMagic, kMaxPipePayload), deliver), PipeFrameReader::Status::ok);
  ASSERT_EQ(delivered.size(), 2u);
  EXPECT_LE(reader.HeldBytes(), kPipeReadChunk) << "the announced frame costs nothing until it comes";
  reader.Reset();

  ASSERT_EQ(reader.Append(Frame("x") + next.substr(0, 5), deliver), PipeFrameReader::Status::ok);
  EXPECT_LE(reader.HeldBytes(), kPipeReadChunk);
  EXPECT_EQ(reader.PendingBytes(), 5u);
  // A small frame trickling in is read into the same buffer too.
  const char* const front = reader.ReadRoom().data() - 5;
  for (size_t at = 5; at < next.size(); ++at) {
    room = reader.ReadRoom();
    ASSERT_EQ(room.data(), front + at);
    room[0] = next[at];
    ASSERT_EQ(reader.Commit(1, deliver), PipeFrameReader::Status::ok);
  }
  EXPECT_EQ(delivered.back(), "{}");
  EXPECT_EQ(reader.HeldBytes(), kPipeReadChunk);

  EXPECT_EQ(reader.Append(Header(kPipeFrameMagic, kMaxPipePayload + 1), deliver), PipeFrameReader::Status::bad_frame);
  EXPECT_EQ(reader.HeldBytes(), 0u) << "a bad frame's bytes are abandoned with their memory";
}

}  // namespace
}  // namespace roro_vov_ozo
