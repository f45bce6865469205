#include "engine/deep/zip_package.h"

#include <string.h>  // memrchr

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/deep/content_kind.h"
#include "engine/deep/signature_bytes.h"

namespace kr {

namespace {

constexpr std::string_view kLocalHeader = "PK\x03\x04";
constexpr std::string_view kDataDescriptor = "PK\x07\x08";
constexpr std::string_view kCentralHeader = "PK\x01\x02";
constexpr std::string_view kEndRecord = "PK\x05\x06";
constexpr uint64_t kLocalHeaderBytes = 30;
constexpr uint64_t kCentralHeaderBytes = 46;
constexpr uint64_t kEndRecordBytes = 22;
constexpr uint64_t kDataDescriptorBytes = 16;
// What a streamed first member leaves pending: enough to look again.
constexpr int64_t kStreamedPending = 512;

struct mime_kind {
  std::string_view text;
  int32_t kind;
};
constexpr mime_kind kMimeKinds[] = {
    {"application/vnd.oasis.opendocument.presentation", kind_odp},
    {"application/vnd.oasis.opendocument.spreadsheet", kind_ods},
    {"application/vnd.oasis.opendocument.graphics", kind_odg},
    {"application/epub+zip", kind_epub},
};

struct member_kind {
  std::string_view name;
  int32_t kind;
};
constexpr member_kind kMemberKinds[] = {
    {"word/", kind_docx},
    {"word/document.xml", kind_docx},
    {"word/styles.xml", kind_docx},
    {"word/comments.xml", kind_docx},
    {"word/commentsExtended.xml", kind_docx},
    {"word/fontTable.xml", kind_docx},
    {"xl/", kind_xlsx},
    {"xl/workbook.xml", kind_xlsx},
    {"xl/styles.xml", kind_xlsx},
    {"xl/sharedStrings.xml", kind_xlsx},
    {"xl/worksheets/sheet1.xml", kind_xlsx},
    {"xl/theme/", kind_xlsx},
    {"ppt/", kind_pptx},
    {"ppt/presentation.xml", kind_pptx},
    {"ppt/tableStyles.xml", kind_pptx},
    {"ppt/slides/", kind_pptx},
    {"ppt/tags/", kind_pptx},
    {"ppt/slideLayouts/", kind_pptx},
    {"ppt/notesMasters/", kind_pptx},
    {"AndroidManifest.xml", kind_apk},
    {"DebugProbesKt.bin", kind_apk},
    {"META-INF/MANIFEST.MF", kind_jar},
    {"WEB-INF/", kind_war},
    {"xsd/MindManagerApplication.xsd", kind_mmap},
    {"xsd/MindManagerCore.xsd", kind_mmap},
};

// Names of a first member that make the archive worth looking into further.
constexpr std::string_view kFirstMemberNames[] = {
    "[Content_Types].xml",
    "customXml/",
    "docProps/",
    "word/",
    "xl/",
    "ppt/",
    "_rels/",
    "content.xml",
    "meta.xml",
    "styles.xml",
    "Thumbnails/",
    "META-INF/",
    "manifest.json",
    "metadata.json",
    "content.json",
    "AndroidManifest.xml",
    "DebugProbesKt.bin",
    "javax/",
    "kotlin/",
    "META-INF/MANIFEST.MF",
    "WEB-INF/",
    "Document.xml",
    "xsd/",
    "Preview.png",
};

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(static_cast<uint8_t>(a[i])) != ascii_lower(static_cast<uint8_t>(b[i])))
      return false;
  }
  return true;
}

// The bytes up to their first zero byte: what a text search looks at.
std::string_view until_zero(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

bool contains(std::string_view bytes, std::string_view text) {
  return until_zero(bytes).find(text) != std::string_view::npos;
}

std::string_view text_at(const signature_bytes& b, uint64_t position, uint64_t count) {
  if (!b.has(position, count))
    return {};
  return {reinterpret_cast<const char*>(b.data() + position), static_cast<size_t>(count)};
}

// A comparison ignoring case over at most `count` characters: it matches
// when they all agree or when both texts end at the same place before.
// Bytes beyond the buffer never match.
bool bounded_equal_ignoring_case(const signature_bytes& b, uint64_t position, std::string_view text, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i) {
    if (!b.has(position + i, 1) || position + i < position)
      return false;
    const uint8_t have = b.at(position + i);
    const uint8_t want = i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
    if (ascii_lower(have) != ascii_lower(want))
      return false;
    if (have == 0)
      return true;
  }
  return true;
}

int32_t mime_type_kind(const signature_bytes& b, uint64_t text_position, uint64_t compressed) {
  for (const mime_kind& m : kMimeKinds) {
    if (bounded_equal_ignoring_case(b, text_position, m.text, compressed))
      return m.kind;
  }
  return kind_none;
}

bool first_member_worth_a_look(std::string_view name) {
  if (std::find(std::begin(kFirstMemberNames), std::end(kFirstMemberNames), name) != std::end(kFirstMemberNames))
    return true;
  return contains(name, "bin/") && contains(name, ".bin");
}

// Where a member's text starts: its data, or 5 bytes further on when it is
// compressed (compressed larger than uncompressed).
uint64_t text_position(uint64_t data_position, uint64_t compressed, uint64_t uncompressed) {
  return compressed > uncompressed ? data_position + 5 : data_position;
}

// The mind-map test on the text of one member.
int32_t member_content_kind(const signature_bytes& b, std::string_view name, uint64_t text_at_position,
                            uint64_t uncompressed) {
  if (uncompressed == 0 || text_at_position + uncompressed >= b.length())
    return kind_none;
  const std::string_view text = text_at(b, text_at_position, uncompressed - 1);
  if ((name == "content.xml" || name == "meta.xml" || name == "styles.xml") && contains(text, "urn:xmind:"))
    return kind_xmind;
  if (name == "content.json" && contains(text, "org.xmind."))
    return kind_xmind;
  return kind_none;
}

void set_pending(int32_t* pending_bytes, int64_t value) {
  *pending_bytes = static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<int32_t>::max()));
}

// One local file header's fields.
struct local_header {
  uint16_t flags = 0;
  uint32_t crc = 0;
  uint64_t compressed = 0;
  uint64_t uncompressed = 0;
  uint64_t name_length = 0;
  uint64_t extra_length = 0;

  local_header(const signature_bytes& b, uint64_t at)
      : flags(b.le16(at + 6)),
        crc(b.le32(at + 14)),
        compressed(b.le32(at + 18)),
        uncompressed(b.le32(at + 22)),
        name_length(b.le16(at + 26)),
        extra_length(b.le16(at + 28)) {}
  bool sizes_follow_data() const { return (flags & 0x0008) != 0; }
  uint64_t data_offset() const { return kLocalHeaderBytes + name_length + extra_length; }
};

// The walk over the local headers that follow the first member (step by
// step: each moves past a whole header, so it always ends).
int32_t walk_local_headers(const signature_bytes& b, uint64_t p, int32_t* pending_bytes) {
  const uint64_t length = b.length();
  while (p + kLocalHeaderBytes < length && b.equals(p, kLocalHeader)) {
    const local_header h(b, p);
    if (p + kLocalHeaderBytes + h.name_length < length) {
      const std::string_view name = text_at(b, p + kLocalHeaderBytes, h.name_length);
      if (int32_t kind = classify_member_name(name))
        return kind;
      const uint64_t data = p + h.data_offset();
      if (int32_t kind =
              member_content_kind(b, name, text_position(data, h.compressed, h.uncompressed), h.uncompressed))
        return kind;
    }
    const uint64_t q = p + h.data_offset() + h.compressed;
    if (q >= length) {
      if (pending_bytes)
        set_pending(pending_bytes, static_cast<int64_t>(q - length));
      break;
    }
    p = q;
    if (h.sizes_follow_data() && q + 4 < length && b.equals(q, kDataDescriptor)) {
      p = q + kDataDescriptorBytes;
      if (pending_bytes && *pending_bytes == 0)
        set_pending(pending_bytes, static_cast<int64_t>(q + kDataDescriptorBytes) - static_cast<int64_t>(length));
    }
    if (p + kLocalHeaderBytes >= length)
      break;
  }
  return kind_none;
}

int32_t end_of_local_walk(const uint8_t* buffer, uint64_t length, int32_t* pending_bytes) {
  if (pending_bytes) {
    if (*pending_bytes == 0)
      *pending_bytes = kStreamedPending;
    return kind_zip;
  }
  const int32_t kind = classify_by_central_directory(buffer, length);
  return kind != kind_none ? kind : kind_zip;
}

// The first member: a "mimetype" member's text, the name itself, or the
// text of a mind map's member.
int32_t first_member_kind(const signature_bytes& b, const local_header& h, bool* look_further) {
  *look_further = true;
  const std::string_view name = text_at(b, kLocalHeaderBytes, h.name_length);
  const uint64_t text = text_position(h.data_offset(), h.compressed, h.uncompressed);
  if (name == "mimetype" && text < b.length()) {
    if (int32_t kind = mime_type_kind(b, text, h.compressed))
      return kind;
  }
  if (!first_member_worth_a_look(name)) {
    *look_further = false;
    return kind_zip;
  }
  if (int32_t kind = classify_member_name(name))
    return kind;
  return member_content_kind(b, name, text, h.uncompressed);
}

}  // namespace

int32_t classify_member_name(std::string_view name) {
  for (const member_kind& m : kMemberKinds) {
    if (equal_ignoring_case(name, m.name))
      return m.kind;
  }
  return kind_none;
}

int32_t classify_zip_package(const uint8_t* buffer, uint64_t length, int32_t* pending_bytes) {
  const signature_bytes b(buffer, length);
  if (!buffer || length == 0 || !b.equals(0, kLocalHeader))
    return kind_none;
  const local_header first(b, 0);
  if (first.sizes_follow_data() && first.crc == 0) {
    // A streamed first member: its size is known only after its data.
    if (!pending_bytes)
      return classify_by_central_directory(buffer, length);
    if (*pending_bytes == 0)
      *pending_bytes = kStreamedPending;
    return kind_zip;
  }
  if (pending_bytes && first.data_offset() <= length)
    set_pending(pending_bytes,
                static_cast<int64_t>(first.data_offset() + first.compressed) - static_cast<int64_t>(length));
  if (kLocalHeaderBytes + first.name_length < length) {
    bool look_further = true;
    if (int32_t kind = first_member_kind(b, first, &look_further); kind != kind_none || !look_further)
      return kind;
    uint64_t p = first.data_offset() + first.compressed;
    if (first.sizes_follow_data() && p + 4 < length && b.equals(p, kDataDescriptor))
      p += kDataDescriptorBytes;
    if (int32_t kind = walk_local_headers(b, p, pending_bytes))
      return kind;
  }
  return end_of_local_walk(buffer, length, pending_bytes);
}

}  // namespace kr

namespace kr {

namespace {

// The end record nearest the buffer's end (the buffer holds at least one).
bool find_end_record(const signature_bytes& b, uint64_t* at) {
  const auto* data = b.data();
  uint64_t candidates = b.length() - kEndRecordBytes + 1;  // positions [0, candidates)
  while (candidates > 0) {
    const void* p = memrchr(data, 'P', static_cast<size_t>(candidates));
    if (!p)
      return false;
    const auto e = static_cast<uint64_t>(static_cast<const uint8_t*>(p) - data);
    if (b.equals(e, kEndRecord)) {
      *at = e;
      return true;
    }
    candidates = e;
  }
  return false;
}

// The text position of a member whose local header the central header
// names, when that header lies inside the buffer.
bool central_text_position(const signature_bytes& b, uint64_t central, uint64_t* text) {
  const uint64_t local = b.le32(central + 42);
  if (!b.has(local, kLocalHeaderBytes) || !b.equals(local, kLocalHeader))
    return false;
  const local_header h(b, local);
  *text = text_position(local + h.data_offset(), b.le32(central + 20), b.le32(central + 24));
  return true;
}

int32_t central_member_kind(const signature_bytes& b, uint64_t c, std::string_view name) {
  uint64_t text = 0;
  if (name == "mimetype") {
    if (central_text_position(b, c, &text))
      return mime_type_kind(b, text, b.le32(c + 20));
    return kind_none;
  }
  if (name == "content.xml" || name == "meta.xml" || name == "styles.xml" || name == "content.json") {
    if (central_text_position(b, c, &text))
      return member_content_kind(b, name, text, b.le32(c + 24));
    return kind_none;
  }
  return classify_member_name(name);
}

}  // namespace

int32_t classify_by_central_directory(const uint8_t* buffer, uint64_t length) {
  const signature_bytes b(buffer, length);
  uint64_t e = 0;
  if (!buffer || length <= kEndRecordBytes || !find_end_record(b, &e))
    return kind_none;
  const uint64_t size = b.le32(e + 12);
  uint64_t c = b.le32(e + 16);
  // A directory said to start beyond its end record is malformed: its one
  // header gets a look, no more.
  int64_t budget = static_cast<int64_t>(c <= e ? std::min(size, e - c) : 0);
  do {
    if (c + kCentralHeaderBytes + 1 >= length || !b.equals(c, kCentralHeader))
      return kind_zip;
    const uint64_t name_length = b.le16(c + 28);
    if (!b.has(c + kCentralHeaderBytes, name_length))
      return kind_zip;
    const std::string_view name = text_at(b, c + kCentralHeaderBytes, name_length);
    if (int32_t kind = central_member_kind(b, c, name))
      return kind;
    const uint64_t step = kCentralHeaderBytes + name_length + b.le16(c + 30) + b.le16(c + 32);
    c += step;
    budget -= static_cast<int64_t>(step);
  } while (budget > 0);
  return kind_zip;
}

}  // namespace kr
