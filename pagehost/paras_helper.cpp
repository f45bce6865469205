#include "pagehost/paras_helper.h"

#include "platform/text/hex_digit.h"

namespace {

constexpr char16_t kRequestEnvelope[] = u"IPC_SendRequest";
constexpr char16_t kResponseEnvelope[] = u"IPC_SendResponse";
constexpr size_t kIdDigits = 16;
constexpr size_t kNameLengthDigits = 2;

// Reads fixed-width hexadecimal numbers and texts within the message's end.
class Reader {
 public:
  Reader(std::u16string_view text, size_t end) : text_(text), end_(end) {}

  std::optional<uint64_t> Number(size_t digits) {
    if (end_ - position_ < digits)
      return std::nullopt;
    uint64_t value = 0;
    for (size_t i = 0; i < digits; ++i) {
      const int digit = vq::text::hex_digit_value(text_[position_ + i]);
      if (digit < 0)
        return std::nullopt;
      value = value << 4 | static_cast<uint64_t>(digit);
    }
    position_ += digits;
    return value;
  }
  std::optional<std::u16string> Text(uint64_t length) {
    if (end_ - position_ < length)
      return std::nullopt;
    std::u16string text(text_.substr(position_, static_cast<size_t>(length)));
    position_ += static_cast<size_t>(length);
    return text;
  }
  bool AtEnd() const { return position_ == end_; }
  void SetEnd(size_t end) { end_ = end; }
  size_t Position() const { return position_; }

 private:
  std::u16string_view text_;
  size_t end_;
  size_t position_ = 0;
};

// `value` in exactly `digits` upper-case hexadecimal digits; false when it
// needs more.
bool AppendNumber(std::u16string& out, uint64_t value, size_t digits) {
  if (digits < 16 && value >> (4 * digits) != 0)
    return false;
  for (size_t i = digits; i-- > 0;)
    out += u"0123456789ABCDEF"[(value >> (4 * i)) & 15];
  return true;
}

bool ValidWidth(int width) { return width == CParasHelper::kNarrowWidth || width == CParasHelper::kWideWidth; }

}  // namespace

std::optional<CParasHelper> CParasHelper::Parse(std::u16string_view text, int width) {
  if (!ValidWidth(width) || text.empty())
    return std::nullopt;
  const size_t w = static_cast<size_t>(width);
  Reader reader(text, text.size());
  const std::optional<uint64_t> total = reader.Number(w);
  if (!total || *total > text.size() - w)
    return std::nullopt;
  reader.SetEnd(w + static_cast<size_t>(*total));
  CParasHelper message;
  const std::optional<uint64_t> name_length = reader.Number(kNameLengthDigits);
  std::optional<std::u16string> name = name_length ? reader.Text(*name_length) : std::nullopt;
  const std::optional<uint64_t> marker = name ? reader.Number(2) : std::nullopt;
  if (!marker)
    return std::nullopt;
  message.name_ = std::move(*name);
  if (*marker != 0) {
    const std::optional<uint64_t> high = reader.Number(kIdDigits / 2);
    const std::optional<uint64_t> low = high ? reader.Number(kIdDigits / 2) : std::nullopt;
    if (!low)
      return std::nullopt;
    // The second half, zeros from every writer, is added into the same 32 bits.
    message.id_ = (*high + *low) & 0xFFFFFFFFu;
  }
  while (!reader.AtEnd()) {
    const std::optional<uint64_t> length = reader.Number(w);
    std::optional<std::u16string> parameter = length ? reader.Text(*length) : std::nullopt;
    if (!parameter)
      return std::nullopt;
    message.parameters_.push_back(std::move(*parameter));
  }
  return message;
}

std::optional<std::u16string> CParasHelper::Serialize(int width) const {
  if (!ValidWidth(width))
    return std::nullopt;
  const size_t w = static_cast<size_t>(width);
  std::u16string body;
  if (!AppendNumber(body, name_.size(), kNameLengthDigits))
    return std::nullopt;
  body += name_;
  const uint64_t id = id_ & 0xFFFFFFFFu;
  if (id != 0) {
    body += u"10";
    AppendNumber(body, id, kIdDigits / 2);
    AppendNumber(body, 0, kIdDigits / 2);
  } else {
    body += u"00";
  }
  for (const std::u16string& parameter : parameters_) {
    if (!AppendNumber(body, parameter.size(), w))
      return std::nullopt;
    body += parameter;
  }
  std::u16string text;
  if (!AppendNumber(text, body.size(), w))
    return std::nullopt;
  return text + body;
}

std::u16string CParasHelper::GetParam(size_t index) const {
  return index < parameters_.size() ? parameters_[index] : std::u16string();
}

bool UnwrapEnvelopes(CParasHelper& message, int width, std::u16string* request, std::u16string* response) {
  request->clear();
  response->clear();
  if (message.GetName() == kRequestEnvelope) {
    *request = message.GetParam(1);
    std::optional<CParasHelper> inner = CParasHelper::Parse(message.GetParam(0), width);
    if (!inner)
      return false;
    message = std::move(*inner);
  }
  if (message.GetName() == kResponseEnvelope) {
    *response = message.GetParam(0);
    std::optional<CParasHelper> inner = CParasHelper::Parse(message.GetParam(1), width);
    if (!inner)
      return false;
    message = std::move(*inner);
  }
  return true;
}
