#include "platform/text/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace vq::text {

namespace {

std::mutex g_mutex;

// One code page setting: its iconv name and a generation that moves on every
// change, so converters opened for an older setting reopen.
struct CodePageSlot {
  std::string name;
  unsigned generation = 0;
};
CodePageSlot g_ansi{"CP1252"};
CodePageSlot g_oem{"CP437"};

bool set_slot(CodePageSlot& slot, const std::string& name) {
  if (!code_page_known(name))
    return false;
  std::lock_guard lock(g_mutex);
  slot.name = name;
  ++slot.generation;
  return true;
}

// One converter per thread, code page and direction, reopened when the code
// page changes: an iconv descriptor must not be shared between threads.
class Converter {
 public:
  Converter(const CodePageSlot& slot, bool to_unicode) : slot_(slot), to_unicode_(to_unicode) {}
  ~Converter() { close(); }
  iconv_t get() {
    std::lock_guard lock(g_mutex);
    if (cd_ == reinterpret_cast<iconv_t>(-1) || generation_ != slot_.generation || slot_.name != name_) {
      close();
      const char* cp = slot_.name.c_str();
      cd_ = to_unicode_ ? iconv_open("UTF-16LE", cp) : iconv_open(cp, "UTF-16LE");
      name_ = slot_.name;
      generation_ = slot_.generation;
    }
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // reset shift state
    return cd_;
  }

 private:
  void close() {
    if (cd_ != reinterpret_cast<iconv_t>(-1))
      iconv_close(cd_);
    cd_ = reinterpret_cast<iconv_t>(-1);
  }
  const CodePageSlot& slot_;
  bool to_unicode_;
  iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
  std::string name_;
  unsigned generation_ = 0;
};

bool is_ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80)
      return false;
  return true;
}

std::u16string decode(Converter& converter, std::string_view bytes) {
  std::u16string out;
  if (is_ascii(bytes)) {
    out.assign(bytes.begin(), bytes.end());
    return out;
  }
  iconv_t cd = converter.get();
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    for (char c : bytes)
      out += static_cast<char16_t>(static_cast<unsigned char>(c));
    return out;
  }
  std::string in(bytes);
  char* src = in.data();
  size_t src_left = in.size();
  while (src_left > 0) {
    char buf[256];
    char* dst = buf;
    size_t dst_left = sizeof buf;
    size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
    for (char* p = buf; p + 1 < dst; p += 2)
      out += static_cast<char16_t>(static_cast<unsigned char>(p[0]) | (static_cast<unsigned char>(p[1]) << 8));
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // EILSEQ or a truncated multi-byte sequence at the end.
      out += static_cast<char16_t>(static_cast<unsigned char>(*src));
      ++src;
      --src_left;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

}  // namespace

bool code_page_known(const std::string& name) {
  iconv_t cd = iconv_open("UTF-16LE", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1))
    return false;
  iconv_close(cd);
  return true;
}

std::string ansi_code_page() {
  std::lock_guard lock(g_mutex);
  return g_ansi.name;
}

bool set_ansi_code_page(const std::string& name) { return set_slot(g_ansi, name); }

std::string oem_code_page() {
  std::lock_guard lock(g_mutex);
  return g_oem.name;
}

bool set_oem_code_page(const std::string& name) { return set_slot(g_oem, name); }

std::u16string ansi_to_utf16(std::string_view bytes) {
  thread_local Converter converter(g_ansi, true);
  return decode(converter, bytes);
}

std::u16string oem_to_utf16(std::string_view bytes) {
  thread_local Converter converter(g_oem, true);
  return decode(converter, bytes);
}

std::string utf16_to_ansi(std::u16string_view text) {
  std::string out;
  bool ascii = true;
  for (char16_t c : text)
    ascii = ascii && c < 0x80;
  if (ascii) {
    for (char16_t c : text)
      out += static_cast<char>(c);
    return out;
  }
  thread_local Converter converter(g_ansi, false);
  iconv_t cd = converter.get();
  std::string in;
  for (char16_t c : text) {
    in += static_cast<char>(c & 0xFF);
    in += static_cast<char>(c >> 8);
  }
  char* src = in.data();
  size_t src_left = in.size();
  while (src_left > 1) {
    char buf[256];
    char* dst = buf;
    size_t dst_left = sizeof buf;
    size_t r =
        cd == reinterpret_cast<iconv_t>(-1) ? static_cast<size_t>(-1) : iconv(cd, &src, &src_left, &dst, &dst_left);
    if (cd == reinterpret_cast<iconv_t>(-1))
      errno = EILSEQ;
    out.append(buf, dst);
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      out += '?';
      // Skip one unit, or a whole surrogate pair.
      unsigned unit = static_cast<unsigned char>(src[0]) | (static_cast<unsigned char>(src[1]) << 8);
      size_t skip = (unit >= 0xD800 && unit <= 0xDBFF && src_left >= 4) ? 4 : 2;
      src += skip;
      src_left -= skip;
      if (cd != reinterpret_cast<iconv_t>(-1))
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

}  // namespace vq::text
