// A ZIP archive read in place from memory: the skin linked into the program.
//
// Opening walks the central directory once and indexes every item by its
// name with the ASCII letters folded to upper case (the first of several
// equal names wins, as a walk in directory order would find it). The bytes
// are never copied, so they must outlive the archive. The archive is outside
// input: a directory that cannot be walked fails the open, and items larger
// than kMaxItemBytes are refused before anything is allocated.
//
// Not thread-safe (the reader keeps a current item); the framework uses it
// on its UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zuruva {

class SkinArchive {
 public:
  static constexpr uint64_t kMaxItemBytes = 64ull << 20;
  static constexpr uint64_t kMaxItems = 1u << 20;

  // Null when the bytes are not a readable archive. An empty password opens
  // items without decryption.
  static std::unique_ptr<SkinArchive> Open(std::span<const uint8_t> bytes, std::string password);
  ~SkinArchive();
  SkinArchive(const SkinArchive&) = delete;
  SkinArchive& operator=(const SkinArchive&) = delete;

  // `name` is a UTF-8 archive path ('/' separators); letters a-z match A-Z.
  bool Has(std::string_view name) const;
  // The item's bytes, exactly its uncompressed size; nullopt when it is
  // missing, too large, or cannot be extracted. An item that ends before its
  // recorded size comes back zero-filled to that size.
  std::optional<std::vector<uint8_t>> Extract(std::string_view name);
  size_t item_count() const { return index_.size(); }
  // Every indexed name, letters folded to upper case, in no order.
  std::vector<std::string> FoldedNames() const;

  // The reader's view of the bytes (defined in the source).
  struct MemoryStream;

 private:
  struct Item {
    uint64_t directory_offset = 0;
    uint64_t file_number = 0;
    uint64_t uncompressed_size = 0;
  };
  SkinArchive() = default;
  bool BuildIndex();

  std::unique_ptr<MemoryStream> stream_;
  void* unz_ = nullptr;  // unzFile
  std::string password_;
  std::unordered_map<std::string, Item> index_;
};

}  // namespace zuruva
