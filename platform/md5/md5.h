// MD5 as published in RFC 1321, for the identifiers and digests the program
// sends (never for security). Plain computation: one object per thread.
#pragma once

#include <cstddef>
#include <cstdint>

class MD5_CTX {
 public:
  MD5_CTX() { Init(); }
  virtual ~MD5_CTX() = default;

  void Init();
  void Update(const void* data, size_t count);
  // Writes the 16-byte digest; the object must be Init()ed before reuse.
  void Final(uint8_t digest[16]);
  // The state words as 16 bytes (little-endian) without any padding, for
  // digests that pad the message in a way of their own. Meaningful when the
  // bytes absorbed so far fill whole 64-byte blocks.
  void StateBytes(uint8_t out[16]) const;

 private:
  void Transform(const uint8_t block[64]);

  uint32_t state_[4];
  uint64_t bit_count_;
  uint8_t buffer_[64];
};
