#include "zuruva/core/lang_table.h"

#include <cstdio>
#include <memory>

#include "platform/text/split.h"
#include "platform/text/utf.h"
#include "zuruva/core/framework.h"
#include "zuruva/core/skin_archive.h"
#include "zuruva/core/skin_path.h"
#include "zuruva/core/text_utils.h"

namespace zuruva {
namespace {

constexpr size_t kLineChunk = 4095;
constexpr int kEndOfTextFile = 0x1A;

void AddLine(std::string_view bytes, std::vector<std::u16string>& lines) {
  std::u16string line = vq::text::from_utf8(bytes);
  TrimLeft(line);
  TrimRight(line);
  if (!line.empty())
    lines.push_back(std::move(line));
}

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

void LangTable::Parse(const std::vector<std::u16string>& lines) {
  for (const std::u16string& line : lines) {
    const std::vector<std::u16string_view> cut = vq::text::split(line, u"=", vq::text::EmptyPieces::drop);
    if (cut.size() != 2)
      continue;
    std::vector<std::u16string> pieces(cut.begin(), cut.end());
    for (std::u16string& piece : pieces) {
      TrimLeft(piece);
      TrimRight(piece);
    }
    if (pieces[0].find(u';') != std::u16string::npos)
      continue;
    entries_[pieces[0]] = pieces[1];
  }
}

std::u16string LangTable::GetText(std::u16string_view id) const {
  const auto it = entries_.find(id);
  if (it == entries_.end())
    return {};
  std::u16string text = it->second;
  ReplaceAll(u"\\r", u"\r", text);
  ReplaceAll(u"\\n", u"\n", text);
  return text;
}

LangTable& GlobalLangTable() {
  static LangTable table;
  return table;
}

std::vector<std::u16string> SplitLangLines(std::span<const uint8_t> bytes) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  for (size_t i = 0; i <= bytes.size(); ++i) {
    if (i == bytes.size() || bytes[i] == '\n' || bytes[i] == 0) {
      AddLine(std::string_view(reinterpret_cast<const char*>(bytes.data()) + start, i - start), lines);
      start = i + 1;
    }
  }
  return lines;
}

int LoadLangTable() {
  const std::u16string path = GetLangDir() + u"gdstrings.ini";
  if (HasResourceZip()) {
    if (const auto block = LoadResourceData(path.c_str()))
      LoadLangFromMemory(*block);
    return 0;
  }
  LoadLangFile(path.c_str());
  return 0;
}

int LoadLangFromMemory(std::span<const uint8_t> block) { return ParseLangTable(SplitLangLines(block)); }

int LoadLangFile(const char16_t* path) {
  if (path == nullptr)
    return 1;
  GlobalLangTable().Clear();
  std::unique_ptr<FILE, FileCloser> file(std::fopen(DiskPath(path).c_str(), "rb"));
  if (!file)
    return 5;
  std::vector<std::u16string> lines;
  std::string line;
  for (int c = std::fgetc(file.get()); c != EOF && c != kEndOfTextFile; c = std::fgetc(file.get())) {
    if (c == '\n') {
      AddLine(line, lines);
      line.clear();
      continue;
    }
    line.push_back(static_cast<char>(c));
    if (line.size() == kLineChunk) {
      AddLine(line, lines);
      line.clear();
    }
  }
  AddLine(line, lines);
  return ParseLangTable(lines);
}

int ParseLangTable(const std::vector<std::u16string>& lines) {
  GlobalLangTable().Parse(lines);
  return 0;
}

std::u16string GetLangText(const char16_t* id) {
  if (id == nullptr)
    return {};
  return GlobalLangTable().GetText(id);
}

const char16_t* GetLangString(const char16_t* id) {
  static std::u16string buffer;
  if (id != nullptr)
    buffer = GetLangText(id);
  return buffer.c_str();
}

}  // namespace zuruva
