// The cookie texts that cross the IPC boundary: one cookie line
// ("name=value; domain=...; path=...; expires=...; secure; httponly") and
// the cookie-set text of an engine answer, one "cookie[i]: <line>" per line.
//
// Parsing accepts any text (a line always yields a cookie); attributes whose
// key is unknown are skipped. Any thread; no state; nothing throws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace CookieHelper {

class ICookieDataProcess {
 public:
  virtual ~ICookieDataProcess() = default;
  virtual std::u16string Write() const = 0;
  virtual bool Parse(const std::u16string& text) = 0;
};

class CookieItem final : public ICookieDataProcess {
 public:
  std::u16string name;
  std::u16string value;
  std::u16string domain;
  std::u16string path;
  std::u16string expires;
  int32_t secure = 0;
  int32_t httponly = 0;

  std::u16string Write() const override;
  // True for every text, the empty one included.
  bool Parse(const std::u16string& text) override;
};

class CookieSet final : public ICookieDataProcess {
 public:
  std::vector<CookieItem> items;

  std::u16string Write() const override;
  // Always true: lines without "]:" or with nothing after it are skipped.
  bool Parse(const std::u16string& text) override;
};

}  // namespace CookieHelper
