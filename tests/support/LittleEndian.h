#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

// Little-endian fields of the file formats the tests build and read (BMP, icon files, region
// data, stored property values). Header-only, so the fuzz targets can use it too.
namespace test_support {

inline uint16_t Le16(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

inline uint32_t Le32(std::span<const uint8_t> b, size_t at) {
  return uint32_t{b[at]} | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) |
         (uint32_t{b[at + 3]} << 24);
}

// Overwrites the field at `at`; one that does not lie inside `b` throws std::out_of_range
// (a fixture's mistake) before anything is written.
inline void PutLe(std::vector<uint8_t>& b, size_t at, uint32_t v, size_t size) {
  if (at > b.size() || b.size() - at < size) {
    throw std::out_of_range("field beyond the bytes");
  }
  for (size_t i = 0; i < size; ++i) {
    b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
}
inline void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  PutLe(b, at, v, 2);
}
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  PutLe(b, at, v, 4);
}

// Adds the field at the end of `out`.
inline void Append16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void Append32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<uint8_t>(v >> shift));
  }
}

}  // namespace test_support
