#include "engine/deep/identify_content.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "engine/deep/signature_bytes.h"

namespace kr {

namespace {

constexpr std::array<std::u16string_view, kHighestContentKind + 1> kExtensions = [] {
  std::array<std::u16string_view, kHighestContentKind + 1> e{};
  e[kind_png] = u"png", e[kind_jpg] = u"jpg", e[kind_bmp] = u"bmp", e[kind_ico] = u"ico", e[kind_cur] = u"cur";
  e[kind_gif] = u"gif", e[kind_tiff] = u"tiff", e[kind_dwg] = u"dwg", e[kind_psd] = u"psd", e[kind_svg] = u"svg";
  e[kind_cr2] = u"cr2", e[kind_xwd] = u"xwd", e[kind_dds] = u"dds", e[kind_exr] = u"exr", e[kind_hdr] = u"hdr";
  e[kind_heic] = u"heic", e[kind_heif] = u"heif", e[kind_jp2] = u"jp2", e[kind_mng] = u"mng", e[kind_pbm] = u"pbm";
  e[kind_pgm] = u"pgm", e[kind_ppm] = u"ppm", e[kind_pcx] = u"pcx", e[kind_raf] = u"raf", e[kind_ras] = u"ras";
  e[kind_tga] = u"tga", e[kind_webp] = u"webp", e[kind_xpm] = u"xpm", e[kind_pl] = u"pl", e[kind_sh] = u"sh";
  e[kind_h] = u"h", e[kind_odp] = u"odp", e[kind_ods] = u"ods", e[kind_odg] = u"odg", e[kind_epub] = u"epub";
  e[kind_db] = u"db", e[kind_snb] = u"snb", e[kind_azw3] = u"azw3", e[kind_mobi] = u"mobi", e[kind_pdb] = u"pdb";
  e[kind_rtf] = u"rtf", e[kind_mdb] = u"mdb", e[kind_pst] = u"pst", e[kind_wab] = u"wab", e[kind_dbx] = u"dbx";
  e[kind_msg] = u"msg", e[kind_compound] = u"$ms-compound-file", e[kind_exe] = u"exe", e[kind_pdf] = u"pdf";
  e[kind_xml] = u"xml", e[kind_html] = u"html", e[kind_eml] = u"eml", e[kind_chm] = u"chm";
  e[kind_gitignore] = u"gitignore", e[kind_cnt] = u"cnt", e[kind_emf] = u"emf", e[kind_evt] = u"evt";
  e[kind_hlp] = u"hlp", e[kind_hqx] = u"hqx", e[kind_lnk] = u"lnk", e[kind_reg] = u"reg", e[kind_eps] = u"eps";
  e[kind_cab] = u"cab", e[kind_hap] = u"hap", e[kind_xls] = u"xls", e[kind_xlsx] = u"xlsx", e[kind_doc] = u"doc";
  e[kind_docx] = u"docx", e[kind_ppt] = u"ppt", e[kind_pptx] = u"pptx", e[kind_psp] = u"psp", e[kind_rpm] = u"rpm";
  e[kind_dtd] = u"dtd", e[kind_mid] = u"mid", e[kind_ram] = u"ram", e[kind_au] = u"au", e[kind_wmf] = u"wmf";
  e[kind_wav] = u"wav", e[kind_mp3] = u"mp3", e[kind_m4a] = u"m4a", e[kind_flac] = u"flac", e[kind_8svx] = u"8svx";
  e[kind_aac] = u"aac", e[kind_aiff] = u"aiff", e[kind_nist] = u"nist", e[kind_avi] = u"avi", e[kind_flv] = u"flv";
  e[kind_hevc] = u"hevc", e[kind_m2ts] = u"m2ts", e[kind_mpg] = u"mpg", e[kind_m4v] = u"m4v", e[kind_mkv] = u"mkv";
  e[kind_mov] = u"mov", e[kind_mp4] = u"mp4", e[kind_mts] = u"mts", e[kind_mxf] = u"mxf", e[kind_ogv] = u"ogv";
  e[kind_rm] = u"rm", e[kind_swf] = u"swf", e[kind_vob] = u"vob", e[kind_webm] = u"webm", e[kind_wmv] = u"wmv";
  e[kind_wtv] = u"wtv", e[kind_mjpeg] = u"mjpeg", e[kind_zip] = u"zip", e[kind_7z] = u"7z", e[kind_bz2] = u"bz2";
  e[kind_alz] = u"alz", e[kind_ar] = u"ar", e[kind_egg] = u"egg", e[kind_lzh] = u"lzh", e[kind_rar] = u"rar";
  e[kind_xmind] = u"xmind", e[kind_jar] = u"jar", e[kind_apk] = u"apk", e[kind_war] = u"war", e[kind_mmap] = u"mmap";
  return e;
}();

// Executables are told by the text of their DOS stub, not by a "PE"
// signature; a DLL by the characteristics of its file header when that lies
// inside the buffer.
int32_t identify_executable(const signature_bytes& b, std::u16string* extension) {
  constexpr std::string_view kStub = "This program cannot be run in DOS mode.\r\r\n$";
  if (b.length() < 64 || !b.equals(0, "MZ"))
    return kind_none;
  const uint64_t e = b.le32(60);
  if (e <= 64 || !b.equals_ignoring_case(78, kStub))
    return kind_none;
  const bool dll = e + 248 < b.length() && (b.le16(e + 22) & 0x2000) != 0;
  *extension = dll ? u"dll" : u"exe";
  return kind_exe;
}

struct single_signature {
  std::string_view bytes;
  int32_t kind;
};

// Tried in this order, each at position 0.
constexpr single_signature kSingleSignatures[] = {
    {{"MThd", 4}, kind_mid},
    {{"\xD7\xCD\xC6\x9A", 4}, kind_wmf},
    {{"\x2E\x72\x61\xFD", 4}, kind_ram},
    {{".snd", 4}, kind_au},
    {{"ITSF", 4}, kind_chm},
    {{"\x4C\x00\x00\x00\x01\x14\x02", 7}, kind_lnk},
    {{"<!ENTITY", 8}, kind_dtd},
    {{".vs/\n\n", 6}, kind_gitignore},
    {{"{\\rtf", 5}, kind_rtf},
    {{"\x3F\x5F\x03\x00", 4}, kind_hlp},
    {{"REGEDIT4", 8}, kind_reg},
    {{"\x7E\x42\x4B\x00", 4}, kind_psp},
    {{"\x0A\x05\x01\x08", 4}, kind_pcx},
    {{"%!PS", 4}, kind_eps},
    {{":Base", 5}, kind_cnt},
    {{"\x01\x00\x00\x00\x58\x00\x00\x00", 8}, kind_emf},
    {{"\x03\x00\x00\x00\xC4\x66\xC4\x56", 8}, kind_evt},
    {{"(This file", 10}, kind_hqx},
    {{"\x91\x33\x48\x46", 4}, kind_hap},
    {{"\x09\x02\x06\x00\x00\x00\x10\x00\xB9\x04\x5C\x00", 12}, kind_xls},
    {{"\x09\x04\x06\x00\x00\x00\x10\x00\xF6\x05\x5C\x00", 12}, kind_xls},
    {{"\x7F\xFE\x34\x0A", 4}, kind_doc},
    {{"\x12\x34\x56\x78\x90\xFF", 6}, kind_doc},
    {{"\x31\xBE\x00\x00\x00\xAB\x00\x00", 8}, kind_doc},
};

int32_t identify_single_signature(const signature_bytes& b, std::u16string* extension) {
  for (const single_signature& s : kSingleSignatures) {
    if (b.equals(0, s.bytes)) {
      *extension = kind_extension(s.kind);
      return s.kind;
    }
  }
  return kind_none;
}

// The buffer read as single-byte text: up to its first zero byte, and at
// most the bytes before min(length - 1, 2048).
std::string_view leading_text(const signature_bytes& b) {
  if (b.length() == 0)
    return {};
  const size_t limit = static_cast<size_t>(std::min<uint64_t>(b.length() - 1, 2048));
  const auto* data = reinterpret_cast<const char*>(b.data());
  const void* zero = std::memchr(data, 0, limit);
  return {data, zero ? static_cast<size_t>(static_cast<const char*>(zero) - data) : limit};
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Texts told by how they begin and what their first bytes hold.
int32_t identify_text(const signature_bytes& b, std::u16string* extension) {
  int32_t kind = kind_none;
  if (b.equals_ignoring_case(0, "<?xml ")) {
    if (contains(leading_text(b), "<svg "))
      kind = kind_svg;
  } else if (b.equals_ignoring_case(0, "Date:")) {
    std::string_view text = leading_text(b);
    if (text.size() >= 5 && contains(text, "MIME-Version: 1.0\r\n") &&
        (contains(text, "urn:schemas-microsoft-com:office:office") ||
         contains(text, "schemas-microsoft-com:office:word")))
      kind = kind_doc;
  } else if (b.equals_ignoring_case(0, "Received: from ")) {
    if (contains(leading_text(b), " with SMTP id "))
      kind = kind_eml;
  }
  if (kind != kind_none)
    *extension = kind_extension(kind);
  return kind;
}

}  // namespace

std::u16string_view kind_extension(int32_t kind) {
  return kind > 0 && kind <= kHighestContentKind ? kExtensions[static_cast<size_t>(kind)] : std::u16string_view();
}

int32_t identify_content(const uint8_t* buffer, uint64_t length, int32_t* pending_bytes, std::u16string* extension) {
  if (pending_bytes)
    *pending_bytes = 0;
  std::u16string scratch;
  std::u16string* ext = extension ? extension : &scratch;
  const signature_bytes b(buffer, length);
  // Every signature has a byte other than zero among the first 16: a sector
  // that starts with 16 zero bytes can only be a zero-filled one.
  if (b.zeros(0, 16)) {
    ext->clear();
    return b.zeros(16, 512 - 16) ? kind_zero_sector : kind_none;
  }
  int32_t kind = identify_executable(b, ext);
  if (kind == kind_none)
    kind = identify_image(buffer, length, ext);
  if (kind == kind_none)
    kind = identify_document(buffer, length, ext);
  if (kind == kind_none)
    kind = identify_video(buffer, length, ext);
  if (kind == kind_none)
    kind = identify_audio(buffer, length, ext);
  if (kind == kind_none)
    kind = identify_archive(buffer, length, pending_bytes, ext);
  if (kind == kind_none)
    kind = identify_single_signature(b, ext);
  if (kind == kind_none)
    kind = identify_text(b, ext);
  if (kind != kind_none)
    return kind;
  ext->clear();
  return b.zeros(0, 512) ? kind_zero_sector : kind_none;
}

}  // namespace kr
